// AddressedCommand: shared parts of the addressed commands.
#include "tools/namer/AddressedCommand.h"

#include <ostream>

#include "namer/wire/Protocol.h"
#include "tools/namer/AddressText.h"
#include "tools/namer/CommandLine.h"
#include "tools/namer/ProtocolNames.h"

namespace peer {

std::optional<Reply> AskDevice(const Invocation& run, DatagramChannel& channel, AddressedRequest request,
                               std::ostream& err) {
    request.mac = run.mac;
    ExchangeOptions options;
    options.target = run.target;
    options.timeout = run.timeout;
    options.retries = run.retries;
    std::optional<Reply> reply = Exchange(channel, request, options);
    if (!reply)
        err << "namer: no answer from " << FormatMac(run.mac) << " via " << FormatIpv4(run.target.address) << '\n';
    return reply;
}

int ReportStatus(uint32_t status, std::ostream& out) {
    out << "status: " << StatusName(status) << '\n';
    return status == StatusOk ? ExitSuccess : ExitFailure;
}

}  // namespace peer
