// ReadRecords: the request for records and the judgement of its answer.
#include "tools/namer/peer/ReadRecords.h"

#include <algorithm>

namespace peer {

namespace {

bool Contains(const std::vector<uint8_t>& types, uint8_t type) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

}  // namespace

bool RecordsRead::Succeeded() const {
    return status == StatusOk && missing.empty();
}

std::optional<RecordsRead> ReadRecords(DatagramChannel& channel,
                                       const ReadRecordsRequest& request,
                                       const Notes& notes) {
    // Each type asked for goes out as a record with an empty value.
    AddressedRequest asked;
    asked.command = Command::GetRecords;
    for (uint8_t type : request.types)
        asked.records.push_back(WireRecord{type, {}});
    const std::optional<Reply> reply =
        AskDevice(channel, request.device, asked, notes);
    if (!reply) return std::nullopt;
    RecordsRead read;
    read.status = reply->message.status;
    std::vector<uint8_t> returned;
    // Every returned type is remembered, but only the types asked for are kept, so the record 33
    // the device adds is dropped unless it was asked for.
    for (const WireRecord& record : reply->message.records) {
        returned.push_back(record.type);
        if (Contains(request.types, record.type))
            read.records.push_back(record);
    }
    // The second test keeps a type that was asked for twice to one entry in missing.
    for (uint8_t type : request.types)
        if (!Contains(returned, type) && !Contains(read.missing, type))
            read.missing.push_back(type);
    // Example: asked {34, 35}, answered StatusUnknownRecord with 33, 34 and 35. Nothing is
    // missing, so the status becomes StatusOk; had 35 been absent, the status would stay as it is.
    if (read.status == StatusUnknownRecord && read.missing.empty())
        read.status = StatusOk;
    return read;
}

}  // namespace peer
