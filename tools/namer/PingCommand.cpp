// PingCommand: `namer ping`, round-trip times of command 0.
#include <cstdio>
#include <ostream>
#include <thread>

#include "namer/wire/Protocol.h"
#include "tools/namer/AddressText.h"
#include "tools/namer/AddressedCommand.h"
#include "tools/namer/CommandLine.h"
#include "tools/namer/Commands.h"
#include "tools/namer/ProtocolNames.h"

namespace peer {

namespace {

// Three decimals of milliseconds: 1.5 ms prints as "1.500 ms".
std::string Milliseconds(Clock::duration duration) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f ms",
                  std::chrono::duration<double, std::milli>(duration).count());
    return text;
}

}  // namespace

// Sends run.count pings and collects a JSON line for each answered one; table lines are printed as
// the replies arrive, CSV and JSON only after the last ping.
int RunPing(const Invocation& run, DatagramChannel& channel, std::ostream& out,
            std::ostream& err) {
    AddressedRequest request;
    request.command = Command::Ping;
    std::vector<nlohmann::json> replies;
    for (int seq = 1; seq <= run.count; ++seq) {
        // The interval is slept between pings, not before the first.
        if (seq > 1) std::this_thread::sleep_for(run.interval);
        std::optional<Reply> reply = AskDevice(run, channel, request, err);
        // An unanswered ping leaves no line, so "answered" counts only replies.
        if (!reply) continue;
        // std::endl flushes so each reply shows up while later pings are still pending.
        if (run.format == OutputFormat::Table)
            out << "reply from " << FormatIpv4(reply->from.address)
                << ": seq=" << seq << " time=" << Milliseconds(reply->roundTrip)
                << " status " << StatusName(reply->message.status) << std::endl;
        nlohmann::json line;
        line["seq"] = seq;
        line["from"] = FormatIpv4(reply->from.address);
        line["timeMs"] =
            std::chrono::duration<double, std::milli>(reply->roundTrip).count();
        PutStatus(line, reply->message.status);
        replies.push_back(std::move(line));
    }
    if (run.format == OutputFormat::Table) {
        out << FormatMac(run.mac) << ": " << run.count << " sent, "
            << replies.size() << " answered\n";
    } else if (run.format == OutputFormat::Csv) {
        PrintCsv({"seq", "from", "timeMs", "status", "statusCode"}, replies,
                 out);
    } else {
        nlohmann::json document = ResultDocument(run);
        document["sent"] = run.count;
        document["answered"] = replies.size();
        document["replies"] = replies;
        out << JsonText(document) << '\n';
    }
    // Failure only when not one ping was answered.
    return replies.empty() ? ExitFailure : ExitSuccess;
}

}  // namespace peer
