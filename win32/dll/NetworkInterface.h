// NetworkInterface: one of the device's network interfaces as the host
// described it at initialisation, and the way back to the host's
// ApplySettingsFn for settings that a peer proposes.
#ifndef WIN32_DLL_NETWORKINTERFACE_H
#define WIN32_DLL_NETWORKINTERFACE_H

#include "namer/NetworkInterfaceBase.h"
#include "win32/dll/zizovedi.h"

#include <stdint.h>

class NetworkInterface final : public NetworkInterfaceBase {
public:
    // Copies `info` (the host may free it afterwards) and terminates its
    // texts inside their fields: a name that fills all 64 bytes is cut to
    // 63 characters, a settings text that fills all 256 bytes to 255.
    // `onApplySettings` may be null: the host then takes no settings.
    NetworkInterface(const InterfaceInfo& info, uint64_t mac,
                     ApplySettingsFn onApplySettings);

    uint64_t getMac() const override;
    const char* getName() const override;
    bool isAutoAddress() const override;
    // True when every bit of 169.254.0.0 is set in the address.
    bool isLinkLocal() const override;
    uint32_t getAddress() const override;
    uint32_t getNetmask() const override;
    uint32_t getGateway() const override;
    uint32_t getExtraAddress() const override;
    const char* getSettingsText() const override;

    // Replaces the interface's own name (cut to 63 characters), so that a
    // following applySettings hands it to the host.  Without an
    // ApplySettingsFn nothing changes and the result is 2, else 0.
    //
    // Takes no lock: the core serialises setName against the readers of
    // getName with its send lock.
    int32_t setName(const char* name) override;

    // Hands the host a copy of this interface's record with the given
    // settings (settingsText cut to 255 characters) and the current name,
    // and returns the host's status; 2 without an ApplySettingsFn.  The
    // interface's own record keeps its settings.
    int32_t applySettings(uint8_t autoAddress, uint32_t address,
                          uint32_t netmask, uint32_t gateway,
                          uint32_t extraAddress,
                          const char* settingsText) override;

private:
    InterfaceInfo info;
    uint64_t mac;
    ApplySettingsFn onApplySettings;
};

#endif
