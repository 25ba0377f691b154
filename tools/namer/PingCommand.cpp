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

std::string Milliseconds(Clock::duration duration) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f ms", std::chrono::duration<double, std::milli>(duration).count());
    return text;
}

}  // namespace

int RunPing(const Invocation& run, DatagramChannel& channel, std::ostream& out, std::ostream& err) {
    AddressedRequest request;
    request.command = Command::Ping;
    int answered = 0;
    for (int seq = 1; seq <= run.count; ++seq) {
        if (seq > 1) std::this_thread::sleep_for(run.interval);
        if (std::optional<Reply> reply = AskDevice(run, channel, request, err)) {
            ++answered;
            out << "reply from " << FormatIpv4(reply->from.address) << ": seq=" << seq
                << " time=" << Milliseconds(reply->roundTrip) << " status " << StatusName(reply->message.status)
                << std::endl;
        }
    }
    out << FormatMac(run.mac) << ": " << run.count << " sent, " << answered << " answered\n";
    return answered > 0 ? ExitSuccess : ExitFailure;
}

}  // namespace peer
