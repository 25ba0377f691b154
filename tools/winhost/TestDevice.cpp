// TestDevice: the records, filled field by field.
#include "tools/winhost/TestDevice.h"

#include <cstdio>
#include <cstring>

namespace {

// Packs four octets into a host-order number, first octet highest: Ipv4(10, 99, 0, 1) is
// 0x0A630001.
constexpr uint32_t Ipv4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return a << 24 | b << 16 | c << 8 | d;
}

// snprintf writes at most N bytes, terminator included, so a text longer than the field is cut to
// N-1 bytes and stays terminated.
template <size_t N>
void SetText(char (&field)[N], const char* text) {
    std::snprintf(field, N, "%s", text);
}

}  // namespace

DeviceInfo TestDevice() {
    DeviceInfo device;
    // Zeroing first leaves every field not set below, padding included, at 0, and fills the tails
    // of the text fields with terminators.
    std::memset(&device, 0, sizeof device);
    device.deviceType = 7;
    device.deviceSubtype = 3;
    // The six low bytes, most significant first, read 02:57:49:4e:45:30.
    device.mac = 0x0257494E4530ull;
    SetText(device.record37Text, "WineHost");
    SetText(device.record38Text, "1.0.0");
    SetText(device.record39Text,
            sizeof(void*) == 8 ? "x86-64 test build" : "i686 test build");
    SetText(device.record40Text, "zizovedidll under Wine");
    return device;
}

InterfaceInfo TestInterface() {
    InterfaceInfo info;
    std::memset(&info, 0, sizeof info);
    info.address = Ipv4(10, 99, 0, 1);
    info.netmask = Ipv4(255, 255, 255, 0);
    info.gateway = Ipv4(10, 99, 0, 254);
    info.extraAddress = Ipv4(10, 99, 0, 53);
    SetText(info.name, "wine0");
    SetText(info.settingsText, "factory");
    return info;
}
