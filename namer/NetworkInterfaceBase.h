// NetworkInterfaceBase: the core's view of one of the device's network
// interfaces, in slot order.  Getters read settings fixed at initialisation
// and may be called from any of the library's threads; setName and
// applySettings run on the receive thread only.
#ifndef NAMER_NETWORKINTERFACEBASE_H
#define NAMER_NETWORKINTERFACEBASE_H

#include <stdint.h>

// 169.254.0.0, the net of self-assigned (link-local) addresses.
const uint32_t LinkLocalNet = 0xA9FE0000u;

class NetworkInterfaceBase {
public:
    virtual uint64_t getMac() const = 0;
    // Zero-terminated; the view stays valid while the interface lives.
    virtual const char* getName() const = 0;
    virtual bool isAutoAddress() const = 0;
    virtual bool isLinkLocal() const = 0;
    virtual uint32_t getAddress() const = 0;
    virtual uint32_t getNetmask() const = 0;
    virtual uint32_t getGateway() const = 0;
    virtual uint32_t getExtraAddress() const = 0;
    virtual const char* getSettingsText() const = 0;
    // 2 when the host cannot apply settings, else 0.
    virtual int32_t setName(const char* name) = 0;
    // 2 when the host cannot apply settings, else the host's status.
    virtual int32_t applySettings(uint8_t autoAddress, uint32_t address,
                                  uint32_t netmask, uint32_t gateway,
                                  uint32_t extraAddress,
                                  const char* settingsText) = 0;

protected:
    ~NetworkInterfaceBase() {}
};

#endif
