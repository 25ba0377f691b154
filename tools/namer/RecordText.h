// RecordText: one record printed as a line of text, decoded by its type.
#ifndef NAMER_TOOL_RECORDTEXT_H
#define NAMER_TOOL_RECORDTEXT_H

#include <string>

#include <nlohmann/json.hpp>

#include "tools/namer/Message.h"

namespace peer {

// The value in words: "5/7" for a device type, a dotted quad for an
// address, "static netmask ... gateway ... extra ... text \"...\"" for
// settings, a quoted printable text for names and device texts,
// "name=port,..." for services, hex bytes for types without a layout.  A
// value too short for its layout prints as "malformed: " and its hex bytes.
// Credentials are never printed.  (Devices answer with stored types only,
// so types 1 and 2 print as hex and "(not shown)".)
std::string RecordValueText(const WireRecord& record);

// "label: value", the label from RecordTypeName.
std::string RecordLine(const WireRecord& record);

// {"type": N, "name": RecordTypeName, "held": true, "value": ...}: the
// value of a name or device text as the device holds it, any other as
// RecordValueText writes it.
nlohmann::json RecordToJson(const WireRecord& record);

}  // namespace peer

#endif
