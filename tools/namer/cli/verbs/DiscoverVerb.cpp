// DiscoverVerb: `namer discover`, the devices as a table, JSON or CSV, or
// with --plan as a plan to edit for `namer apply`.
#include <algorithm>
#include <map>
#include <ostream>
#include <set>
#include <tuple>

#include "namer/wire/Protocol.h"
#include "tools/namer/cli/Verb.h"
#include "tools/namer/output/DeviceRecord.h"
#include "tools/namer/peer/AddressText.h"
#include "tools/namer/peer/Discovery.h"
#include "tools/namer/peer/Plan.h"

namespace peer {

namespace {

// Column widths while rows are drawn as they come: wide enough for the
// usual contents, so that most rows line up.
const std::vector<size_t> PreviewWidths = {17, 15, 7, 9, 9, 7, 15, 15, 20, 24};

// Options flow from Define into the DiscoveryOptions request and the private fields. Convert turns
// the private fields into wire filters. Run hands the request to Discover and prints what comes
// back.
class DiscoverVerb : public RequestVerb<DiscoveryOptions> {
public:
    bool verbose = false;  // report each query and hello on stderr
    bool plan = false;     // the devices as a plan (peer/Plan.h)

    void Define(CLI::App& sub, CommonOptions& common, int) override {
        AddSocketOptions(&sub, common,
                         "Seconds to collect answers in each round (default "
                         "2.5)");
        sub.add_option("--type", type_,
                       "Only devices of type N (and subtype SUB; 0 or none: "
                       "any)")
            ->check(DeviceKindCheck);
        // Registers the four options --text37 to --text40. Each lambda captures its own i, so
        // --text39 writes texts_[2] and textGiven_[2]. The separate flag lets a given but empty
        // TEXT still count as a filter.
        for (int i = 0; i < 4; ++i) {
            const std::string flag = "--text" + std::to_string(37 + i);
            sub.add_option_function<std::string>(
                   flag,
                   [this, i](const std::string& text) {
                       texts_[i] = text;
                       textGiven_[i] = true;
                   },
                   "Only devices whose text " + std::to_string(37 + i) +
                       " is exactly this")
                ->type_name("TEXT");
        }
        // Accepts 1 to 100 rounds, and writes straight into the request, not into a private field.
        sub.add_option("--rounds", request.rounds,
                       "Queries to send; later ones silence the devices "
                       "found (one more when the last still found devices "
                       "late in its window)")
            ->check(CLI::Range(1, 100));
        // Registers the format options; --plan later calls CsvOnly on the same common options.
        AddFormatOptions(&sub, common,
                         "Print a JSON object with the list of devices");
        // The lower bound of 1 keeps the kept list from being empty by option.
        sub.add_option("--max-devices", request.maxDevices,
                       "Devices kept at most; further ones are left out "
                       "(default " +
                           std::to_string(DefaultMaxDevices) + ")")
            ->check(CLI::Range(size_t(1), size_t(100000000)));
        sub.add_flag("--verbose", verbose,
                     "Report every query and hello on stderr");
        sub.add_flag("--plan", plan,
                     "Print the devices as a plan for `namer apply` (CSV: "
                     "mac, address, netmask, gateway, dhcp, name, "
                     "settings_text)");
    }

    // Runs after parsing, so every value checked in Define is already valid here.
    void Convert(CommonOptions& common, std::istream&) override {
        request.target = common.Target();
        request.window = common.Timeout(DefaultDiscoveryWindow);
        if (plan) common.CsvOnly("--plan");
        // Dereferences ParseDeviceKind unchecked; this relies on DeviceKindCheck having accepted
        // type_ at parse time. An empty type_ adds no filter.
        if (!type_.empty())
            request.filters.push_back(WireRecord{
                Record::DeviceType, EncodeDeviceKind(*ParseDeviceKind(type_))});
        // Appends after the type filter, in text order. Each given text uses record type
        // DeviceText37 + i: --text40 (i = 3) becomes DeviceText37 + 3, with the text passed
        // through EncodeText.
        for (int i = 0; i < 4; ++i)
            if (textGiven_[i])
                request.filters.push_back(
                    WireRecord{static_cast<uint8_t>(Record::DeviceText37 + i),
                               EncodeText(texts_[i])});
    }

    int Run(Session& session) override;

private:
    // Holds the --type text as typed; it stays empty when the option is not given.
    std::string type_;
    std::string texts_[4];
    bool textGiven_[4] = {false, false, false, false};
};

// Says on stderr which devices report each shared address.
void WarnShared(const std::set<uint32_t>& shared,
                const std::vector<DeviceDescription>& devices,
                const Notes& notes) {
    // Maps each shared address to the macs that report it. The map orders the addresses and the
    // set both sorts the macs and drops a mac seen twice. Devices without an address, or with an
    // address not in shared, are skipped. Two devices reporting one address give one line:
    // "warning: ADDR is reported by MAC1 MAC2".
    std::map<uint32_t, std::set<uint64_t>> reporters;
    for (const DeviceDescription& device : devices)
        if (device.address && shared.count(*device.address))
            reporters[*device.address].insert(device.mac);
    for (const auto& [address, macs] : reporters) {
        std::string line =
            "warning: " + FormatIpv4(address) + " is reported by";
        for (uint64_t mac : macs) line += ' ' + FormatMac(mac);
        Note(notes, line);
    }
}

// Prints live previews while Discover runs, then warnings, then the sorted list or the plan. It
// returns failure when the query could not be sent or no device answered.
int DiscoverVerb::Run(Session& session) {
    Writer& out = session.out;
    std::ostream& err = session.err;
    out.Start("discover", ResultShape{true, true, {}});
    // The two extra CSV columns must stay in step with the two csvCells pushed for each row
    // further down, in the same order: duplicate, then conflict.
    std::vector<std::string> csvHeader = DeviceCsvHeader();
    csvHeader.push_back("duplicate");
    csvHeader.push_back("conflict");
    const ListShape devicesShape{DeviceTableHeader(), PreviewWidths, csvHeader,
                                 false};
    // In plan mode no device list is opened here; the plan list is opened after discovery. Either
    // way the single EndList below closes the one list that was started.
    if (!plan) out.StartList("devices", devicesShape);
    DiscoveryEvents events;
    // Called for every hello, including repeats. Only a device seen for the first time is
    // previewed as a table row, and never in plan mode.
    events.onHello = [&](int round, const DeviceDescription& device, bool isNew,
                         bool broadcast) {
        if (verbose)
            err << "namer: round " << round << ": hello from "
                << FormatMac(device.mac) << " (" << FormatIpv4(device.source)
                << ")" << (broadcast ? " on port 1069" : "")
                << (isNew ? "" : ", already found") << std::endl;
        if (isNew && !plan) out.Preview(Row{{}, DeviceTableRow(device), {}});
    };
    // The query callback is installed only with --verbose, so without it events.onQuery stays
    // unset.
    if (verbose)
        events.onQuery = [&](int round, size_t known) {
            err << "namer: round " << round << ": query sent to "
                << FormatIpv4(request.target.address) << " naming " << known
                << " known device(s)" << std::endl;
        };
    bool sendOk = true;
    // Discover reports through sendOk whether the query went out, separately from the devices it
    // returns.
    std::vector<DeviceDescription> devices =
        Discover(*session.channel, request, events, sendOk, session.notes);
    if (!sendOk) {
        Note(session.notes, "the query could not be sent");
        return ExitFailure;
    }
    // Computed once over all devices. It serves both the warnings and the per-row duplicate flag,
    // so both agree on which addresses are shared.
    const std::set<uint32_t> shared = SharedAddresses(devices);
    WarnShared(shared, devices, session.notes);
    // Adds the interface name when the device records where it was heard.
    for (const DeviceDescription& device : devices)
        if (Conflicted(device))
            Note(session.notes,
                 "warning: " + ConflictText(device) +
                     (device.heardOn ? " on " + *device.heardOn : "") +
                     "; one of them is not the device");
    // Orders by mac, then by heardOnIndex, so entries for one device heard on several interfaces
    // sit together. The first of them has the lowest heardOnIndex.
    std::sort(devices.begin(), devices.end(),
              [](const DeviceDescription& a, const DeviceDescription& b) {
                  return std::tie(a.mac, a.heardOnIndex) <
                         std::tie(b.mac, b.heardOnIndex);
              });
    if (plan) {
        // One row per device, even one heard on two interfaces.
        out.StartList("plan", ListShape{{}, {}, PlanColumns(), false});
        // insert().second is false for a mac already planned. Because of the sort, the plan keeps
        // the entry with the lowest heardOnIndex.
        std::set<uint64_t> planned;
        for (const DeviceDescription& device : devices)
            if (planned.insert(device.mac).second)
                out.Item(Row{{}, {}, PlanCells(device)});
    } else {
        for (const DeviceDescription& device : devices) {
            // A device without an address is never a duplicate.
            const bool duplicate =
                device.address && shared.count(*device.address) > 0;
            Row row{DeviceToJson(device), DeviceTableRow(device),
                    DeviceCsvRow(device)};
            const bool conflict = Conflicted(device);
            row.record["duplicate"] = duplicate;
            row.record["conflict"] = conflict;
            // The marks are appended to the text of the first two table cells only; the JSON and
            // CSV outputs carry them as separate boolean fields.
            if (duplicate) row.cells[1] += " DUPLICATE";
            if (conflict) row.cells[0] += " CONFLICT";
            row.csvCells.push_back(duplicate ? "true" : "false");
            row.csvCells.push_back(conflict ? "true" : "false");
            out.Item(row);
        }
    }
    out.EndList();
    out.End();
    // Every hello a full receive buffer dropped is a device perhaps missing
    // from the list: always worth a line, and with --verbose so is none.
    if (const std::optional<uint64_t> dropped =
            session.channel->DroppedDatagrams()) {
        if (*dropped || verbose)
            Note(session.notes,
                 std::to_string(*dropped) +
                     " datagram(s) dropped by full receive buffers" +
                     (*dropped ? "; devices may be missing (a second round "
                                 "finds them: --rounds 2)"
                               : ""));
    }
    // Checked after the output is ended, so an empty list is still printed before the failure
    // note.
    if (devices.empty()) {
        Note(session.notes, "no device answered");
        return ExitFailure;
    }
    return ExitSuccess;
}

}  // namespace

std::unique_ptr<VerbCommand> MakeDiscoverVerb() {
    return std::make_unique<DiscoverVerb>();
}

}  // namespace peer
