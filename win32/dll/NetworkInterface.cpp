// NetworkInterface: getters over the copied host record, and the proposed
// settings handed to the host's ApplySettingsFn.
#include "win32/dll/NetworkInterface.h"

#include "namer/wire/Protocol.h"
#include "win32/dll/FieldText.h"

NetworkInterface::NetworkInterface(const InterfaceInfo& info, uint64_t mac,
                                   ApplySettingsFn onApplySettings)
    : info_(info), mac_(mac), onApplySettings_(onApplySettings)
{
    info_.name[sizeof info_.name - 1] = '\0';
    info_.settingsText[sizeof info_.settingsText - 1] = '\0';
}

uint64_t NetworkInterface::getMac() const { return mac_; }

const char* NetworkInterface::getName() const { return info_.name; }

bool NetworkInterface::isAutoAddress() const { return info_.autoAddress != 0; }

bool NetworkInterface::isLinkLocal() const
{
    return (info_.address & LinkLocalNet) == LinkLocalNet;
}

uint32_t NetworkInterface::getAddress() const { return info_.address; }

uint32_t NetworkInterface::getNetmask() const { return info_.netmask; }

uint32_t NetworkInterface::getGateway() const { return info_.gateway; }

uint32_t NetworkInterface::getExtraAddress() const
{
    return info_.extraAddress;
}

const char* NetworkInterface::getSettingsText() const
{
    return info_.settingsText;
}

int32_t NetworkInterface::setName(const char* name)
{
    if (onApplySettings_ == nullptr)
        return StatusNotSupported;
    CopyFieldText(info_.name, sizeof info_.name, name);
    return 0;
}

int32_t NetworkInterface::applySettings(uint8_t autoAddress, uint32_t address,
                                        uint32_t netmask, uint32_t gateway,
                                        uint32_t extraAddress,
                                        const char* settingsText)
{
    if (onApplySettings_ == nullptr)
        return StatusNotSupported;
    InterfaceInfo proposed = info_;
    proposed.autoAddress = autoAddress;
    proposed.address = address;
    proposed.netmask = netmask;
    proposed.gateway = gateway;
    proposed.extraAddress = extraAddress;
    CopyFieldText(proposed.settingsText, sizeof proposed.settingsText,
                  settingsText);
    return onApplySettings_(&proposed);
}
