// HelloSize: header and record sizes of a hello (command 1, flags 0,
// status 0): the identity records 33 to 36 of the interface, then the
// device's records 32, 37, 40, 39, 38 and the service list 43.
#include "tools/namerd/HelloSize.h"

#include <cstring>

#include "namer/wire/FieldCodec.h"
#include "namer/wire/Packet.h"

namespace namerd {

namespace {

size_t Varint(size_t value) { return VarintSize(static_cast<uint32_t>(value)); }

// Type byte, length varint, value.
size_t Record(size_t valueSize) { return 1 + Varint(valueSize) + valueSize; }

// A field of the host records, up to its terminator.
template <size_t N>
size_t FieldLength(const char (&field)[N]) {
    return strnlen(field, N);
}

}  // namespace

size_t HelloSize(const DeviceInfo& device, const InterfaceInfo& interface,
                 const std::vector<ServiceEntry>& services) {
    const size_t settingsText = FieldLength(interface.settingsText);
    size_t payload =
        Record(6)                              // 33 hardware address
        + Record(FieldLength(interface.name))  // 34 name
        + Record(4)                            // 35 address
        + Record(13 + Varint(settingsText) + settingsText)  // 36 settings
        + Record(2)  // 32 type and subtype
        + Record(FieldLength(device.record37Text)) +
        Record(FieldLength(device.record40Text)) +
        Record(FieldLength(device.record39Text)) +
        Record(FieldLength(device.record38Text));
    if (!services.empty()) {
        size_t list = 0;
        for (const ServiceEntry& service : services)
            list += Varint(service.name.size()) + service.name.size() + 2;
        payload += Record(list);  // 43 service list
    }
    const size_t commandAndStatus = Varint(1) + Varint(0);
    return PacketPrefixSize + commandAndStatus + Varint(payload) + payload;
}

}  // namespace namerd
