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

// The value as discover lists it where it lists it: a text as the device
// holds it, services as [{name, port}]; any other as RecordValueText.
nlohmann::json RecordValue(const WireRecord& record) {
    if (IsText(record.type)) return DecodeText(record.value);
    if (record.type == Record::ServiceList) {
        nlohmann::json services = nlohmann::json::array();
        for (const Service& s : DecodeServices(record.value))
            services.push_back({{"name", s.name}, {"port", s.port}});
        return services;
    }
    return RecordValueText(record);
}

}  // namespace

nlohmann::json RecordToJson(const WireRecord& record) {
    return {{"type", record.type},
            {"name", RecordTypeName(record.type)},
            {"held", true},
            {"value", RecordValue(record)}};
}

}  // namespace peer
