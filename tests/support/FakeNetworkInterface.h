// FakeNetworkInterface: a network interface whose settings a test sets
// directly and whose setName/applySettings calls are recorded.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "namer/NetworkInterfaceBase.h"

struct AppliedSettings {
    uint8_t autoAddress;
    uint32_t address, netmask, gateway, extraAddress;
    std::string settingsText;
    std::string name;  // the interface's name at the time of the call
};

class FakeNetworkInterface : public NetworkInterfaceBase {
public:
    uint64_t mac = 0x001122334455ULL;
    std::string name = "eth0";
    bool autoAddress = false;
    uint32_t address = 0xC0A80114;  // 192.168.1.20
    uint32_t netmask = 0xFFFFFF00;
    uint32_t gateway = 0xC0A80101;
    uint32_t extraAddress = 0;
    std::string settingsText;
    int32_t setNameResult = 0;
    int32_t applyResult = 0;

    // Tests own fakes through unique_ptr to the fake (or a subclass).
    virtual ~FakeNetworkInterface() = default;
    // Optional: runs at the start of every applySettings call (lets a test
    // see what had happened by then, e.g. which datagrams were sent).
    std::function<void()> onApplySettings;
    // Optional: runs at the start of every getNetmask call, on the caller's
    // thread (lets a test hold a thread of the core at that point).
    std::function<void()> onGetNetmask;

    uint64_t getMac() const override { return mac; }
    const char* getName() const override { return name.c_str(); }
    bool isAutoAddress() const override { return autoAddress; }
    bool isLinkLocal() const override {
        return (address & 0xA9FE0000u) == 0xA9FE0000u;
    }
    uint32_t getAddress() const override { return address; }
    uint32_t getNetmask() const override {
        if (onGetNetmask) onGetNetmask();
        return netmask;
    }
    uint32_t getGateway() const override { return gateway; }
    uint32_t getExtraAddress() const override { return extraAddress; }
    const char* getSettingsText() const override {
        return settingsText.c_str();
    }
    int32_t setName(const char* text) override {
        std::lock_guard<std::mutex> lock(mutex_);
        names_.push_back(text);
        return setNameResult;
    }
    int32_t applySettings(uint8_t a, uint32_t addr, uint32_t mask, uint32_t gw,
                          uint32_t extra, const char* text) override {
        if (onApplySettings) onApplySettings();
        std::lock_guard<std::mutex> lock(mutex_);
        applied_.push_back({a, addr, mask, gw, extra, text, name});
        return applyResult;
    }

    std::vector<std::string> SetNames() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return names_;
    }
    std::vector<AppliedSettings> Applied() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return applied_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> names_;
    std::vector<AppliedSettings> applied_;
};
