// SetIpCommand: `namer set-ip`: the device's current name when none is
// given, the settings (SettingsChange.h) and the outcome.
#include <ostream>

#include "namer/wire/Protocol.h"
#include "tools/namer/AddressText.h"
#include "tools/namer/AddressedCommand.h"
#include "tools/namer/CommandLine.h"
#include "tools/namer/Commands.h"
#include "tools/namer/PrintableText.h"
#include "tools/namer/ProtocolNames.h"
#include "tools/namer/SettingsChange.h"

namespace peer {

namespace {

// "applied", "accepted" or "refused" with the status, in the run's format.
void PrintOutcome(const Invocation& run, uint32_t status, const char* result,
                  std::ostream& out) {
    if (run.format == OutputFormat::Table) {
        ReportStatus(run, status, out);
        if (run.address && status == StatusOk)
            out << (std::string(result) == "applied"
                        ? "applied: seen at "
                        : "accepted, not yet seen at ")
                << FormatIpv4(*run.address) << '\n';
        return;
    }
    nlohmann::json document = ResultDocument(run, status);
    document["result"] = result;
    document["address"] = run.address ? nlohmann::json(FormatIpv4(*run.address))
                                      : nlohmann::json(nullptr);
    PrintResult(run, document,
                {"mac", "result", "status", "statusCode", "address"}, out);
}

}  // namespace

int RunSetIp(const Invocation& run, DatagramChannel& channel, std::ostream& out,
             std::ostream& err) {
    std::optional<std::string> name = run.name;
    // Command 4 insists on a name.  The device keeps its name only in its
    // interface records, which it sends in hellos but not in answers to
    // command 10, so the current name is learnt from a hello; so is where
    // the device is, unless a --target says it.
    std::optional<DeviceDescription> device;
    if (run.target.address == LimitedBroadcast || (!name && !run.notify)) {
        device = FindDevice(run, channel, err);
        if (!device) return ExitFailure;
    }
    if (!name && !run.notify) {
        if (!device->interfaceName) {
            err << "namer: " << FormatMac(run.mac)
                << " did not say its current name; give --name\n";
            return ExitFailure;
        }
        name = device->interfaceName;
        if (run.format == OutputFormat::Table)
            out << "name: " << QuotedText(*name) << " (kept)\n";
    }
    const SettingsOutcome outcome =
        SendSettings(run, channel, device, name, err);
    if (!outcome.answered) return ExitFailure;
    if (outcome.status != StatusOk) {
        PrintOutcome(run, outcome.status, "refused", out);
        return ExitFailure;
    }
    PrintOutcome(run, outcome.status, outcome.seen ? "applied" : "accepted",
                 out);
    return ExitSuccess;
}

}  // namespace peer
