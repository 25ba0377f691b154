// PingVerb: `namer ping`, round-trip times of command 0.
#include <cstdio>

#include "tools/namer/cli/DeviceResult.h"
#include "tools/namer/cli/Verb.h"
#include "tools/namer/peer/AddressText.h"
#include "tools/namer/peer/Ping.h"
#include "tools/namer/peer/ProtocolNames.h"

namespace peer {

namespace {

// Formats with three decimals, so a round trip of 1.5 ms prints as "1.500 ms". snprintf truncates
// to the 32-byte buffer rather than overrunning it.
std::string Milliseconds(Clock::duration duration) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f ms",
                  std::chrono::duration<double, std::milli>(duration).count());
    return text;
}

class PingVerb : public RequestVerb<PingRequest> {
public:
    void Define(CLI::App& sub, CommonOptions& common, int retries) override {
        AddAddressedOptions(&sub, common, retries);
        // Accepts 1 to 1000000 pings.
        sub.add_option("--count", count_, "Pings to send (default 1)")
            ->check(CLI::Range(1, 1000000));
        // SecondsCheck(true) checks the interval, unlike the SecondsCheck(false) used by other
        // verbs.
        sub.add_option("--interval", interval_,
                       "Seconds between pings (default 1)")
            ->check(SecondsCheck(true));
    }

    // Converts the interval from double seconds into the request's duration type.
    void Convert(CommonOptions& common, std::istream&) override {
        request.device = common.Device();
        request.count = count_;
        request.interval = Seconds(interval_);
    }

    // The list is opened before Ping runs, so each reply is written through the callback as it
    // arrives rather than after all pings finish.
    int Run(Session& session) override {
        Writer& out = session.out;
        StartDeviceResult(out, "ping", request.device.mac);
        out.StartList("replies", ListShape{{},
                                           {},
                                           {"mac", "seq", "from", "timeMs",
                                            "status", "statusCode"},
                                           false});
        // Each reply yields a text line and a JSON item with seq, source, time in milliseconds and
        // status fields.
        const auto shown = [&](const PingReply& reply) {
            out.Text("reply from " + FormatIpv4(reply.from.address) +
                     ": seq=" + std::to_string(reply.seq) +
                     " time=" + Milliseconds(reply.roundTrip) + " status " +
                     StatusName(reply.status));
            nlohmann::json record;
            record["seq"] = reply.seq;
            record["from"] = FormatIpv4(reply.from.address);
            record["timeMs"] =
                std::chrono::duration<double, std::milli>(reply.roundTrip)
                    .count();
            PutStatus(record, reply.status);
            out.Item(Row{record, {}, {}});
        };
        const std::vector<PingReply> replies =
            Ping(*session.channel, request, shown, session.notes);
        out.EndList();
        // "sent" is the requested count, taken from the request rather than from the replies.
        out.Attr("sent", request.count);
        out.Attr("answered", replies.size());
        out.Text(FormatMac(request.device.mac) + ": " +
                 std::to_string(request.count) + " sent, " +
                 std::to_string(replies.size()) + " answered");
        out.End();
        // Fails only when no reply came back at all; for example, 5 sent and 1 answered still
        // exits with success.
        return replies.empty() ? ExitFailure : ExitSuccess;
    }

private:
    int count_ = 1;
    double interval_ = 1.0;
};

}  // namespace

std::unique_ptr<VerbCommand> MakePingVerb() {
    return std::make_unique<PingVerb>();
}

}  // namespace peer
