// RecordText: one record printed as a line of text, decoded by its type.
#ifndef TOOLS_NAMER_PEER_RECORDTEXT_H
#define TOOLS_NAMER_PEER_RECORDTEXT_H

#include <string>

#include "tools/namer/peer/Message.h"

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

}  // namespace peer

#endif
