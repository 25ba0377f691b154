// NetworkInterface: getters over the copied host record, and the proposed
// settings handed to the host's ApplySettingsFn.
#include "win32/dll/NetworkInterface.h"

#include "namer/wire/Protocol.h"
#include "win32/dll/FieldText.h"

NetworkInterface::NetworkInterface(const InterfaceInfo& info_, uint64_t mac_,
                                   ApplySettingsFn onApplySettings_)
    : info(info_), mac(mac_), onApplySettings(onApplySettings_) {
    // The host may fill a field to its end; overwriting the last byte keeps every later getName
    // and getSettingsText inside the field.
    info.name[sizeof info.name - 1] = '\0';
    info.settingsText[sizeof info.settingsText - 1] = '\0';
}

uint64_t NetworkInterface::getMac() const { return mac; }

const char* NetworkInterface::getName() const { return info.name; }

bool NetworkInterface::isAutoAddress() const { return info.autoAddress != 0; }

bool NetworkInterface::isLinkLocal() const {
    // Only the bits that LinkLocalNet sets are compared; bits it leaves clear may hold anything.
    return (info.address & LinkLocalNet) == LinkLocalNet;
}

uint32_t NetworkInterface::getAddress() const { return info.address; }

uint32_t NetworkInterface::getNetmask() const { return info.netmask; }

uint32_t NetworkInterface::getGateway() const { return info.gateway; }

uint32_t NetworkInterface::getExtraAddress() const { return info.extraAddress; }

const char* NetworkInterface::getSettingsText() const {
    return info.settingsText;
}

int32_t NetworkInterface::setName(const char* name) {
    // Without an ApplySettingsFn the name is left as it was, so getName and any later proposal
    // keep the old one.
    if (onApplySettings == nullptr) return StatusNotSupported;
    CopyFieldText(info.name, sizeof info.name, name);
    return 0;
}

int32_t NetworkInterface::applySettings(uint8_t autoAddress, uint32_t address,
                                        uint32_t netmask, uint32_t gateway,
                                        uint32_t extraAddress,
                                        const char* settingsText) {
    if (onApplySettings == nullptr) return StatusNotSupported;
    // Working on a copy leaves the interface's own settings unchanged; the copy carries the
    // current name, including one replaced by setName.
    InterfaceInfo proposed = info;
    proposed.autoAddress = autoAddress;
    proposed.address = address;
    proposed.netmask = netmask;
    proposed.gateway = gateway;
    proposed.extraAddress = extraAddress;
    CopyFieldText(proposed.settingsText, sizeof proposed.settingsText,
                  settingsText);
    // Whatever status the host returns is passed back unchanged.
    return onApplySettings(&proposed);
}
