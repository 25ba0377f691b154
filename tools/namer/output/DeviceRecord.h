// DeviceRecord: a device's printed forms: a table row, a CSV row and a
// JSON object, and the JSON text that every writer uses.
#ifndef TOOLS_NAMER_OUTPUT_DEVICERECORD_H
#define TOOLS_NAMER_OUTPUT_DEVICERECORD_H

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/namer/peer/DeviceDescription.h"

namespace peer {

std::vector<std::string> DeviceTableHeader();
// Cells in the header's order, made printable; "-" for a field that is
// missing or empty.
std::vector<std::string> DeviceTableRow(const DeviceDescription& device);

// The CSV form: the JSON keys below in snake_case, in that order;
// texts made printable, services as in the table, "" for an unknown field.
std::vector<std::string> DeviceCsvHeader();
std::vector<std::string> DeviceCsvRow(const DeviceDescription& device);

// Keys: mac, source, address, name (the device's own interface name),
// netmask, gateway, extra, dhcp, settingsText, type, subtype, text37..text40, services (array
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
