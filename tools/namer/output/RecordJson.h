// RecordJson: a record read from a device as a JSON object.
#ifndef TOOLS_NAMER_OUTPUT_RECORDJSON_H
#define TOOLS_NAMER_OUTPUT_RECORDJSON_H

#include <nlohmann/json.hpp>

#include "tools/namer/peer/Message.h"

namespace peer {

// {"type": N, "name": RecordTypeName, "held": true, "value": ...}: the
// value of a name or device text as the device holds it, services as a
// list of {name, port} (as discover lists them), any other as
// RecordValueText writes it.
nlohmann::json RecordToJson(const WireRecord& record);

}  // namespace peer

#endif
