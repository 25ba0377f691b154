// DiscoverCommand: `namer discover`, the devices as a table, JSON or CSV.
#include <algorithm>
#include <ostream>
#include <set>
#include <tuple>

#include "tools/namer/AddressText.h"
#include "tools/namer/CommandLine.h"
#include "tools/namer/Commands.h"
#include "tools/namer/DeviceDescription.h"
#include "tools/namer/Discovery.h"
#include "tools/namer/Plan.h"
#include "tools/namer/TextTable.h"

namespace peer {

namespace {

// Column widths while rows are printed as they come: wide enough for the
// usual contents, so that most rows line up.
const std::vector<size_t> kStreamingWidths = {17, 15, 7,  9,  9,
                                              7,  15, 15, 20, 24};

}  // namespace

int RunDiscover(const Invocation& run, DatagramChannel& channel,
                std::ostream& out, std::ostream& err, bool streaming) {
    // The discovery window is the invocation's timeout; target, rounds and record filters pass
    // through unchanged.
    DiscoveryOptions options;
    options.target = run.target;
    options.window = run.timeout;
    options.rounds = run.rounds;
    options.filters = run.filters;
    // Rows go out as hellos arrive only for a streaming table without --plan. JSON, CSV, plan and
    // the aligned table need the whole sorted list, so they print after Discover returns.
    // Streaming rows use fixed widths because later rows are not yet known.
    const bool printRows =
        streaming && run.format == OutputFormat::Table && !run.planOut;
    if (printRows)
        out << FormatRow(DeviceTableHeader(), kStreamingWidths) << std::endl;
    DiscoveryEvents events;
    // A row is printed only when isNew is set, so a hello reported as already found adds a verbose
    // line but no second row.
    events.onHello = [&](int round, const DeviceDescription& device, bool isNew,
                         bool broadcast) {
        if (run.verbose)
            err << "namer: round " << round << ": hello from "
                << FormatMac(device.mac) << " (" << FormatIpv4(device.source)
                << ")" << (broadcast ? " on port 1069" : "")
                << (isNew ? "" : ", already found") << std::endl;
        if (printRows && isNew)
            out << FormatRow(DeviceTableRow(device), kStreamingWidths)
                << std::endl;
    };
    // onQuery is set only with --verbose; otherwise it stays empty.
    if (run.verbose)
        events.onQuery = [&](int round, size_t known) {
            err << "namer: round " << round << ": query sent to "
                << FormatIpv4(run.target.address) << " naming " << known
                << " known device(s)" << std::endl;
        };
    bool sendOk = true;
    // When sending fails, the run exits with failure and prints nothing on `out`, even if devices
    // were already collected.
    std::vector<DeviceDescription> devices =
        Discover(channel, options, events, sendOk);
    if (!sendOk) {
        err << "namer: the query could not be sent\n";
        return ExitFailure;
    }
    const std::set<uint32_t> shared = SharedAddresses(devices);
    // A device that reports no address is never flagged as a duplicate.
    const auto duplicate = [&](const DeviceDescription& device) {
        return device.address && shared.count(*device.address) > 0;
    };
    // A device heard on two interfaces appears twice in `devices` with the same address, so `macs`
    // keeps each hardware address to one mention in the warning.
    for (uint32_t address : shared) {
        err << "namer: warning: " << FormatIpv4(address) << " is reported by";
        std::set<uint64_t> macs;
        for (const DeviceDescription& device : devices)
            if (device.address == address && macs.insert(device.mac).second)
                err << ' ' << FormatMac(device.mac);
        err << '\n';
    }
    if (!printRows) {
        // Sorting by hardware address, then interface index, gives a stable order and keeps the
        // rows of one device together, with the lower interface index first.
        std::sort(devices.begin(), devices.end(),
                  [](const DeviceDescription& a, const DeviceDescription& b) {
                      return std::tie(a.mac, a.heardOnIndex) <
                             std::tie(b.mac, b.heardOnIndex);
                  });
        // JSON is tested before planOut, so --plan together with --format json prints the JSON
        // document, not a plan.
        if (run.format == OutputFormat::Json) {
            nlohmann::json document = JsonDocument("discover");
            nlohmann::json& list = document["devices"] =
                nlohmann::json::array();
            for (const DeviceDescription& device : devices) {
                list.push_back(DeviceToJson(device));
                list.back()["duplicate"] = duplicate(device);
            }
            out << JsonText(document, 2) << '\n';
        } else if (run.planOut) {
            // One row per device, even one heard on two interfaces.
            out << CsvLine(PlanColumns()) << '\n';
            // Only the first row for each hardware address is written; after the sort, that is the
            // one with the lowest interface index.
            std::set<uint64_t> planned;
            for (const DeviceDescription& device : devices)
                if (planned.insert(device.mac).second)
                    out << CsvLine(PlanCells(device)) << '\n';
        } else if (run.format == OutputFormat::Csv) {
            std::vector<std::string> header = DeviceCsvHeader();
            // The duplicate flag is an extra last column, so each row appends its flag in the same
            // position.
            header.push_back("duplicate");
            out << CsvLine(header) << '\n';
            for (const DeviceDescription& device : devices) {
                std::vector<std::string> row = DeviceCsvRow(device);
                row.push_back(duplicate(device) ? "true" : "false");
                out << CsvLine(row) << '\n';
            }
        } else {
            std::vector<TableRow> rows{DeviceTableHeader()};
            for (const DeviceDescription& device : devices) {
                rows.push_back(DeviceTableRow(device));
                // The marker is added to the second cell before the widths are computed, so that
                // column widens to fit it.
                if (duplicate(device)) rows.back()[1] += " DUPLICATE";
            }
            const std::vector<size_t> widths = ColumnWidths(rows);
            for (const TableRow& row : rows)
                out << FormatRow(row, widths) << '\n';
        }
    }
    // Every hello a full receive buffer dropped is a device perhaps missing
    // from the list: always worth a line, and with --verbose so is none.
    if (const std::optional<uint64_t> dropped = channel.DroppedDatagrams()) {
        // A count is printed when it is non-zero or with --verbose, and the --rounds hint appears
        // only when something was dropped.
        if (*dropped || run.verbose)
            err << "namer: " << *dropped
                << " datagram(s) dropped by full receive buffers"
                << (*dropped ? "; devices may be missing (a second round finds "
                               "them: --rounds 2)"
                             : "")
                << std::endl;
    }
    // Checked after printing, so with no devices the header, or a JSON document with an empty
    // list, is still written and the exit code is 1.
    if (devices.empty()) {
        err << "namer: no device answered\n";
        return ExitFailure;
    }
    return ExitSuccess;
}

}  // namespace peer
