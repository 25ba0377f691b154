// DiscoverCommand: `namer discover`, the devices as a table or JSON.
#include <algorithm>
#include <ostream>

#include "tools/namer/AddressText.h"
#include "tools/namer/CommandLine.h"
#include "tools/namer/Commands.h"
#include "tools/namer/DeviceDescription.h"
#include "tools/namer/Discovery.h"
#include "tools/namer/TextTable.h"

namespace peer {

namespace {

// Column widths while rows are printed as they come: wide enough for the
// usual contents, so that most rows line up.
const std::vector<size_t> kStreamingWidths = {17, 15, 7, 9, 9, 7, 15, 15, 20, 24};

}  // namespace

int RunDiscover(const Invocation& run, DatagramChannel& channel, std::ostream& out, std::ostream& err,
                bool streaming) {
    DiscoveryOptions options;
    options.target = run.target;
    options.window = run.timeout;
    options.rounds = run.rounds;
    options.filters = run.filters;
    const bool printRows = streaming && !run.json;
    if (printRows) out << FormatRow(DeviceTableHeader(), kStreamingWidths) << std::endl;
    DiscoveryEvents events;
    events.onHello = [&](int round, const DeviceDescription& device, bool isNew, bool broadcast) {
        if (run.verbose)
            err << "namer: round " << round << ": hello from " << FormatMac(device.mac) << " ("
                << FormatIpv4(device.source) << ")" << (broadcast ? " on port 1069" : "")
                << (isNew ? "" : ", already found") << std::endl;
        if (printRows && isNew) out << FormatRow(DeviceTableRow(device), kStreamingWidths) << std::endl;
    };
    if (run.verbose)
        events.onQuery = [&](int round, size_t known) {
            err << "namer: round " << round << ": query sent to " << FormatIpv4(run.target.address) << " naming "
                << known << " known device(s)" << std::endl;
        };
    bool sendOk = true;
    std::vector<DeviceDescription> devices = Discover(channel, options, events, sendOk);
    if (!sendOk) {
        err << "namer: the query could not be sent\n";
        return ExitFailure;
    }
    if (!printRows) {
        std::sort(devices.begin(), devices.end(),
                  [](const DeviceDescription& a, const DeviceDescription& b) { return a.mac < b.mac; });
        if (run.json) {
            nlohmann::json list = nlohmann::json::array();
            for (const DeviceDescription& device : devices) list.push_back(DeviceToJson(device));
            out << JsonText(list, 2) << '\n';
        } else {
            std::vector<TableRow> rows{DeviceTableHeader()};
            for (const DeviceDescription& device : devices) rows.push_back(DeviceTableRow(device));
            const std::vector<size_t> widths = ColumnWidths(rows);
            for (const TableRow& row : rows) out << FormatRow(row, widths) << '\n';
        }
    }
    // Every hello a full receive buffer dropped is a device perhaps missing
    // from the list: always worth a line, and with --verbose so is none.
    if (const std::optional<uint64_t> dropped = channel.DroppedDatagrams()) {
        if (*dropped || run.verbose)
            err << "namer: " << *dropped << " datagram(s) dropped by full receive buffers"
                << (*dropped ? "; devices may be missing (a second round finds them: --rounds 2)" : "")
                << std::endl;
    }
    if (devices.empty()) {
        err << "namer: no device answered\n";
        return ExitFailure;
    }
    return ExitSuccess;
}

}  // namespace peer
