// GetCommand: `namer get`, records read with command 10.
//
// A device judges every record of the request, including the record 33
// that addresses it, and no device stores a record 33: so its answer says
// StatusUnknownRecord even when every record asked for came back.  The
// outcome is therefore judged by the records returned: success when each
// type asked for is in the answer and the status is StatusOk or
// StatusUnknownRecord.  In JSON and CSV each record asked for is one entry
// (type, name, held, value); the status shows in JSON only.
#include <algorithm>
#include <ostream>

#include "namer/wire/Protocol.h"
#include "tools/namer/AddressedCommand.h"
#include "tools/namer/CommandLine.h"
#include "tools/namer/Commands.h"
#include "tools/namer/ProtocolNames.h"
#include "tools/namer/RecordText.h"

namespace peer {

namespace {

bool Contains(const std::vector<uint8_t>& types, uint8_t type) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

}  // namespace

int RunGet(const Invocation& run, DatagramChannel& channel, std::ostream& out,
           std::ostream& err) {
    AddressedRequest request;
    request.command = Command::GetRecords;
    for (uint8_t type : run.types)
        request.records.push_back(WireRecord{type, {}});
    std::optional<Reply> reply = AskDevice(run, channel, request, err);
    if (!reply) return ExitFailure;

    const bool table = run.format == OutputFormat::Table;
    std::vector<nlohmann::json> records;
    std::vector<uint8_t> returned;
    for (const WireRecord& record : reply->message.records) {
        returned.push_back(record.type);
        // The record 33 the device adds to every answer is shown only when
        // it was asked for.
        if (!Contains(run.types, record.type)) continue;
        if (table) out << RecordLine(record) << '\n';
        records.push_back(RecordToJson(record));
    }
    std::vector<uint8_t> missing;
    for (uint8_t type : run.types)
        if (!Contains(returned, type) && !Contains(missing, type))
            missing.push_back(type);
    for (uint8_t type : missing) {
        if (table) out << RecordTypeName(type) << ": not held by the device\n";
        records.push_back({{"type", type},
                           {"name", RecordTypeName(type)},
                           {"held", false},
                           {"value", nullptr}});
    }

    const uint32_t status = reply->message.status;
    if (table) {
        out << "status: " << StatusName(status);
        if (status == StatusUnknownRecord && missing.empty())
            out << " (for the address record of the request only)";
        out << '\n';
    } else if (run.format == OutputFormat::Csv) {
        PrintCsv({"type", "name", "held", "value"}, records, out);
    } else {
        nlohmann::json document = ResultDocument(run, status);
        document["records"] = records;
        out << JsonText(document) << '\n';
    }
    const bool answered = status == StatusOk || status == StatusUnknownRecord;
    return answered && missing.empty() ? ExitSuccess : ExitFailure;
}

}  // namespace peer
