// HostCommands: `namer status` (command 7), `namer action` (command 9) and
// `namer supports` (any command, flag 0x20).
#include <ostream>

#include "namer/wire/Protocol.h"
#include "tools/namer/AddressedCommand.h"
#include "tools/namer/CommandLine.h"
#include "tools/namer/Commands.h"
#include "tools/namer/CredentialsRecord.h"
#include "tools/namer/ProtocolNames.h"

namespace peer {

int RunHostCommand(const Invocation& run, DatagramChannel& channel,
                   std::ostream& out, std::ostream& err) {
    AddressedRequest request;
    // Any verb other than Action sends HostStatus.
    request.command =
        run.verb == Verb::Action ? Command::HostAction : Command::HostStatus;
    Route route = PlanRoute(run, std::nullopt, channel.Interfaces());
    // Without credentials, the planned route is kept even when it broadcasts.
    if (run.credentials) {
        request.records.push_back(CredentialsRecord(*run.credentials));
        // Credentials go only where the device is: learn it first.
        if (route.target.address == LimitedBroadcast) {
            const std::optional<DeviceDescription> device =
                FindDevice(run, channel, err);
            if (!device) return ExitFailure;
            route = CredentialsRoute(run, *device, channel, err);
        }
    }
    std::optional<Reply> reply = AskDevice(run, channel, request, route, err);
    if (!reply) return ExitFailure;
    // The exit code comes from ReportStatus, which judges the reply's status.
    return ReportStatus(run, reply->message.status, out);
}

int RunSupports(const Invocation& run, DatagramChannel& channel,
                std::ostream& out, std::ostream& err) {
    AddressedRequest request;
    request.command = run.command;
    // Only the command number is sent, with the support flag and no records, so the device reports
    // whether it accepts the command rather than running it.
    request.supportQuery = true;
    std::optional<Reply> reply = AskDevice(run, channel, request, err);
    if (!reply) return ExitFailure;
    const uint32_t status = reply->message.status;
    // JSON and CSV both go through PrintResult with the listed columns; `supported` is true only
    // for StatusOk.
    if (run.format != OutputFormat::Table) {
        nlohmann::json document = ResultDocument(run, status);
        document["asked"] = run.command;
        document["askedName"] = CommandName(run.command);
        document["supported"] = status == StatusOk;
        PrintResult(
            run, document,
            {"mac", "asked", "askedName", "supported", "status", "statusCode"},
            out);
    } else {
        out << CommandName(run.command);
        // The number is added in parentheses only when the name differs from its decimal form, so
        // an unnamed command is not printed twice.
        if (CommandName(run.command) != std::to_string(run.command))
            out << " (" << run.command << ")";
        if (status == StatusOk)
            out << ": supported\n";
        else if (status == StatusBootOnly)
            out << ": only during boot-up (" << StatusName(status) << ")\n";
        else
            out << ": not supported (" << StatusName(status) << ")\n";
    }
    // StatusBootOnly still gives ExitFailure, even though the table calls the command supported
    // during boot-up.
    return status == StatusOk ? ExitSuccess : ExitFailure;
}

}  // namespace peer
