// HelloSize: header and record sizes of a hello (command 1, flags 0,
// status 0): the identity records 33 to 36 of the interface, then the
// device's records 32, 37, 40, 39, 38 and the service list 43, each sized
// by the codec that writes it.
#include "tools/namerd/HelloSize.h"

#include <cstring>

#include "namer/wire/FieldCodec.h"
#include "namer/wire/Packet.h"
#include "namer/wire/Protocol.h"
#include "namer/wire/RecordValues.h"

namespace namerd {

namespace {

uint32_t Length(size_t size) { return static_cast<uint32_t>(size); }

// A record whose value is `valueSize` bytes.
size_t RecordBytes(size_t valueSize) {
    return static_cast<size_t>(RecordSize(Length(valueSize)));
}

// A field of the host records, up to its terminator.
template <size_t N>
size_t FieldLength(const char (&field)[N]) {
    return strnlen(field, N);
}

}  // namespace

size_t HelloSize(const DeviceInfo& device, const InterfaceInfo& interface,
                 const std::vector<ServiceEntry>& services) {
    SettingsValue settings = {};
    settings.textLength = Length(FieldLength(interface.settingsText));
    // 33 hardware address, 34 name, 35 address, 36 settings.
    const size_t identity = RecordBytes(HardwareAddressSize) +
                            RecordBytes(FieldLength(interface.name)) +
                            RecordBytes(U32Size) +
                            RecordBytes(SettingsValueSize(settings));
    // 32 type and subtype, then the texts 37, 40, 39, 38.
    const size_t stored = RecordBytes(DeviceTypeSize) +
                          RecordBytes(FieldLength(device.record37Text)) +
                          RecordBytes(FieldLength(device.record40Text)) +
                          RecordBytes(FieldLength(device.record39Text)) +
                          RecordBytes(FieldLength(device.record38Text));
    size_t payload = identity + stored;
    if (!services.empty()) {
        size_t list = 0;
        for (const ServiceEntry& service : services)
            list += ServiceEntrySize(Length(service.name.size()));
        payload += RecordBytes(list);  // 43
    }
    return PacketPrefixSize + VarintSize(Command::Hello) +
           VarintSize(StatusOk) + VarintSize(Length(payload)) + payload;
}

}  // namespace namerd
