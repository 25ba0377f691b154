// GetCommand: `namer get`, records read with command 10.
#include <algorithm>
#include <ostream>

#include "namer/wire/Protocol.h"
#include "tools/namer/AddressedCommand.h"
#include "tools/namer/CommandLine.h"
#include "tools/namer/Commands.h"
#include "tools/namer/RecordText.h"

namespace peer {

int RunGet(const Invocation& run, DatagramChannel& channel, std::ostream& out, std::ostream& err) {
    AddressedRequest request;
    request.command = Command::GetRecords;
    for (uint8_t type : run.types) request.records.push_back(WireRecord{type, {}});
    std::optional<Reply> reply = AskDevice(run, channel, request, err);
    if (!reply) return ExitFailure;
    // The device adds its record 33 to every answer; it is shown only when
    // it was asked for.
    for (const WireRecord& record : reply->message.records)
        if (std::find(run.types.begin(), run.types.end(), record.type) != run.types.end())
            out << RecordLine(record) << '\n';
    return ReportStatus(reply->message.status, out);
}

}  // namespace peer
