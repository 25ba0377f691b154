// RecordJson: records as JSON.
#include "tools/namer/output/RecordJson.h"

#include "namer/wire/Protocol.h"
#include "tools/namer/peer/ProtocolNames.h"
#include "tools/namer/peer/RecordText.h"
#include "tools/namer/peer/RecordValues.h"

namespace peer {

namespace {

bool IsText(uint8_t type) {
    return type == Record::Name ||
           (type >= Record::DeviceText37 && type <= Record::DeviceText40);
}

}  // namespace

nlohmann::json RecordToJson(const WireRecord& record) {
    return {{"type", record.type},
            {"name", RecordTypeName(record.type)},
            {"held", true},
            {"value", IsText(record.type) ? DecodeText(record.value)
                                          : RecordValueText(record)}};
}

}  // namespace peer
