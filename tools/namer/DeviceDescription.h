// DeviceDescription: what a hello or boot-up probe says about a device, and
// its printed forms: a table row, a CSV row and a JSON object.
#ifndef NAMER_TOOL_DEVICEDESCRIPTION_H
#define NAMER_TOOL_DEVICEDESCRIPTION_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/namer/LocalInterface.h"
#include "tools/namer/Message.h"
#include "tools/namer/RecordValues.h"

namespace peer {

struct DeviceDescription {
    uint64_t mac = 0;
    uint32_t source = 0;  // sender of the datagram
    std::optional<std::string> interfaceName;
    std::optional<uint32_t> address;
    std::optional<NetworkSettings> settings;
    std::optional<DeviceKind> kind;
    std::array<std::optional<std::string>, 4> texts;  // records 37 to 40
    std::optional<std::vector<Service>> services;

    // Where it was heard: the local interface (index and name, when
    // known) and whether its address and netmask fit that interface's
    // subnet (see LocalInterface.h); unknown without the interface.
    unsigned heardOnIndex = 0;
    std::optional<std::string> heardOn;
    std::optional<bool> reachable;
};

// Nothing when the message carries no hardware address.  The first record
// of each type counts, as on the device.
std::optional<DeviceDescription> DescribeDevice(const Message& message,
                                                uint32_t source);

// Sets heardOn and reachable from the interface with index `arrivedOn`.
void PlaceDevice(DeviceDescription& device, unsigned arrivedOn,
                 const std::vector<LocalInterface>& interfaces);

// "type/subtype", e.g. "5/7".
std::string DeviceKindText(DeviceKind kind);

// "name=port,name=port" with names made printable; "" for no service.
std::string ServicesText(const std::vector<Service>& services);

std::vector<std::string> DeviceTableHeader();
// Cells in the header's order, made printable; "-" for a field that is
// missing or empty.
std::vector<std::string> DeviceTableRow(const DeviceDescription& device);

// The CSV form: the JSON keys below in snake_case, in that order;
// texts made printable, services as in the table, "" for an unknown field.
std::vector<std::string> DeviceCsvHeader();
std::vector<std::string> DeviceCsvRow(const DeviceDescription& device);

// Keys: mac, source, address, interface, netmask, gateway, extra,
// automatic, settingsText, type, subtype, text37..text40, services (array
// of {name, port}), heardOn (the local interface), reachable (false for a
// device on a foreign subnet); null for a field that is not known.
nlohmann::json DeviceToJson(const DeviceDescription& device);

// JSON text of any value, ASCII only: bytes that are not UTF-8 become
// U+FFFD, and every character outside printable ASCII (controls, DEL, C1
// controls, bidirectional overrides) is written as a \u escape, so that
// device texts cannot reach a terminal as controls.
std::string JsonText(const nlohmann::json& value, int indent = -1);

}  // namespace peer

#endif
