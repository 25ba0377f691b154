// DeviceDescription: filling DeviceInfo and InterfaceInfo.
#include "tools/namerd/DeviceDescription.h"

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace namerd {

namespace {

// Copies at most N - 1 bytes and always ends with a terminator, so a longer text is cut: a
// 20-character text put into a 16-byte field keeps its first 15 characters. Bytes after the
// terminator are left as they were, which is why the callers zero the whole record first.
template <size_t N>
void CopyText(char (&field)[N], const std::string& text) {
    const size_t length = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

}  // namespace

DeviceInfo MakeDeviceInfo(const DaemonOptions& options, uint64_t mac,
                          const std::string& text39) {
    DeviceInfo device;
    // Zeroing the whole record leaves every field that is not set below at zero, including the
    // bytes that follow each text's terminator.
    std::memset(&device, 0, sizeof device);
    device.deviceType = options.deviceType;
    device.deviceSubtype = options.deviceSubtype;
    device.mac = mac;
    CopyText(device.record37Text, options.text37);
    CopyText(device.record38Text, options.text38);
    CopyText(device.record39Text, text39);
    CopyText(device.record40Text, options.text40);
    return device;
}

InterfaceInfo MakeInterfaceInfo(const HostInterface& interface,
                                uint32_t gateway) {
    InterfaceInfo info;
    // Fields not set below, such as autoAddress, extraAddress and settingsText, stay zero, which
    // gives the fixed address and the empty settings text.
    std::memset(&info, 0, sizeof info);
    info.address = interface.address;
    info.netmask = interface.netmask;
    info.gateway = gateway;
    CopyText(info.name, interface.name);
    return info;
}

std::string HostNameText() {
    // The buffer starts zeroed and gethostname gets one byte less than the buffer, so the last
    // byte stays a terminator even if a long name is cut without one. If the call fails, the
    // result is an empty string.
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return std::string(name).substr(0, Text39Max);
}

std::optional<uint64_t> ChooseDeviceMac(const DaemonOptions& options) {
    if (options.mac) return options.mac;
    // Interfaces are tried in the order they are listed, and an interface whose address cannot be
    // read is skipped.
    for (const std::string& name : UpNonLoopbackInterfaceNames())
        if (const auto mac = ReadInterfaceMac(name)) return mac;
    return std::nullopt;
}

}  // namespace namerd
