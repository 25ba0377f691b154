// SetIpCommand: `namer set-ip`, commands 4 and 5.
#include <algorithm>
#include <ostream>

#include "namer/wire/Protocol.h"
#include "tools/namer/AddressText.h"
#include "tools/namer/AddressedCommand.h"
#include "tools/namer/CommandLine.h"
#include "tools/namer/Commands.h"
#include "tools/namer/CredentialsRecord.h"
#include "tools/namer/Discovery.h"
#include "tools/namer/PrintableText.h"

namespace peer {

namespace {

// Command 4 insists on a name.  The device keeps its name only in its
// interface records, which it sends in hellos but not in answers to
// command 10, so the current name is learnt from a hello.
std::optional<std::string> CurrentName(const Invocation& run, DatagramChannel& channel, std::ostream& err) {
    std::optional<DeviceDescription> device =
        LookUpDevice(channel, run.target, run.mac, std::max(run.timeout, Clock::duration(DefaultDiscoveryWindow)));
    if (!device || !device->interfaceName) {
        err << "namer: " << FormatMac(run.mac) << " did not say its current name; give --name\n";
        return std::nullopt;
    }
    return device->interfaceName;
}

}  // namespace

int RunSetIp(const Invocation& run, DatagramChannel& channel, std::ostream& out, std::ostream& err) {
    AddressedRequest request;
    request.command = run.notify ? Command::SetNetworkSettingsNotify : Command::SetNetworkSettings;
    std::optional<std::string> name = run.name;
    if (!name && !run.notify) {
        name = CurrentName(run, channel, err);
        if (!name) return ExitFailure;
        out << "name: " << QuotedText(*name) << " (kept)\n";
    }
    if (name) request.records.push_back(WireRecord{Record::Name, EncodeText(*name)});
    if (run.address) request.records.push_back(WireRecord{Record::Address, EncodeU32(*run.address)});
    request.records.push_back(WireRecord{Record::NetworkSettings, EncodeNetworkSettings(run.settings)});
    if (run.credentials) request.records.push_back(CredentialsRecord(*run.credentials));
    std::optional<Reply> reply = AskDevice(run, channel, request, err);
    if (!reply) return ExitFailure;
    return ReportStatus(reply->message.status, out);
}

}  // namespace peer
