// AddressRange: range parsing, ARP probes and the assignment.
#include "tools/namer/peer/AddressRange.h"

#include <map>
#include <set>

#include "tools/namer/peer/AddressInput.h"
#include "tools/namer/peer/AddressSafety.h"
#include "tools/namer/peer/AddressText.h"
#include "tools/namer/peer/NumberText.h"
#include "tools/namer/peer/PrintableText.h"
#include "tools/namer/peer/SettingsCheck.h"

namespace peer {

namespace {

// The check below compares last minus first with this, so a range of exactly 65536 addresses
// passes; a /16 gives 65534 host addresses and passes too.
constexpr uint32_t MaxRangeSize = 65536;

const char* const NotARange =
    " is not a range: give FIRST-LAST (172.31.5.100-172.31.5.109), FIRST-N "
    "with N the last number of the last address (172.31.5.100-109), or a "
    "subnet for its host addresses (172.31.5.96/28)";

// With no match every device is taken; with one, a device whose kind is unknown never matches, and
// a match subtype of 0 takes any subtype of the same type.
bool Matches(const DeviceDescription& device,
             const std::optional<DeviceKind>& match) {
    if (!match) return true;
    if (!device.kind || device.kind->type != match->type) return false;
    return match->subtype == 0 || device.kind->subtype == match->subtype;
}

// Whether the interface named `name` is one the tool uses (an interface
// it does not know counts as used).
bool Selected(const std::string& name,
              const std::vector<LocalInterface>& interfaces) {
    for (const LocalInterface& local : interfaces)
        if (local.name == name) return local.selected;
    return true;
}

// The interface whose devices the range serves: the selected one whose
// subnet holds the whole range, or else the one every matching device was
// heard on (none when none was heard on a known one).  False, with
// `error`, when the devices were heard on several.
bool RangeInterface(const RangeRequest& request,
                    const std::vector<DeviceDescription>& devices,
                    const std::vector<LocalInterface>& interfaces,
                    std::optional<std::string>& link, std::string& error) {
    // First choice is the first selected interface, in the order given, whose subnet holds both
    // ends of the range; when one does, the devices are not consulted at all.
    for (const LocalInterface& local : interfaces)
        if (local.selected && OnSubnetOf(request.range.first, local) &&
            OnSubnetOf(request.range.last, local)) {
            link = local.name;
            return true;
        }
    // Keyed by name, so the error below lists the interfaces in name order; devices heard on an
    // unselected interface are not counted, while those heard on an interface absent from
    // `interfaces` are.
    std::map<std::string, int> heardOn;  // matching devices per interface
    for (const DeviceDescription& device : devices)
        if (Matches(device, request.match) && device.heardOn &&
            Selected(*device.heardOn, interfaces))
            ++heardOn[*device.heardOn];
    // With no matching device heard on a counted interface, `link` stays as passed (empty from
    // PlanRange) and true is still returned; PlanRange then leaves the rows it makes without an
    // address, invalid.
    if (heardOn.size() == 1) link = heardOn.begin()->first;
    if (heardOn.size() <= 1) return true;
    std::string names;
    for (const auto& [name, count] : heardOn)
        names += (names.empty() ? "" : ", ") + name + " (" +
                 std::to_string(count) +
                 (count == 1 ? " device)" : " devices)");
    error = "the devices for " + RangeText(request.range) + " were heard on " +
            names +
            ", and no interface's subnet holds the range: give --interface "
            "to choose one";
    return false;
}

}  // namespace

std::optional<AddressRange> ParseAddressRange(const std::string& text,
                                              std::string* problem) {
    // Every refusal starts with the text as given, passed through PrintableText, then the reason.
    const auto refuse = [&](const std::string& why) {
        if (problem) *problem = PrintableText(text) + why;
        return std::nullopt;
    };
    // The first '-' or '/' decides the form; the text before it must be a whole IPv4 address.
    const size_t split = text.find_first_of("-/");
    const std::optional<uint32_t> first = ParseIpv4(text.substr(0, split));
    if (split == std::string::npos || !first) return refuse(NotARange);
    const std::string rest = text.substr(split + 1);
    // 64-bit so that first + 1 and the size check below cannot wrap around at 255.255.255.255.
    uint64_t from = *first, to = 0;
    if (text[split] == '/') {
        const std::optional<uint32_t> length = ParsePrefixLength(rest);
        if (!length) return refuse(NotARange);
        // A /31 or /32 leaves nothing once network and broadcast are dropped; a /31 is two
        // addresses, both of them edges.
        if (*length > 30)
            return refuse(": a /" + rest +
                          " holds no host addresses once its network and "
                          "broadcast addresses are left out");
        const uint32_t netmask = PrefixNetmask(*length);
        if ((*first & ~netmask) != 0)
            return refuse(": " + FormatIpv4(*first) + " is not where a /" +
                          rest + " starts; that subnet is " +
                          FormatIpv4(*first & netmask) + "/" + rest);
        // Neither the network's nor the broadcast address is a device's.
        from = *first + 1;
        to = (*first | ~netmask) - 1;
    } else if (const std::optional<uint32_t> last = ParseIpv4(rest)) {
        to = *last;
    } else if (const std::optional<uint32_t> octet = ParseDecimal(rest, 255);
               octet && rest.size() <= 3) {
        to = (*first & 0xFFFFFF00u) | *octet;
    } else {
        return refuse(NotARange);
    }
    // This also catches A-B written backward.
    if (from > to) return refuse(": the last address comes before the first");
    if (to - from >= MaxRangeSize)
        return refuse(" holds " + std::to_string(to - from + 1) +
                      " addresses; a range takes at most " +
                      std::to_string(MaxRangeSize));
    return AddressRange{static_cast<uint32_t>(from), static_cast<uint32_t>(to)};
}

std::string RangeText(const AddressRange& range) {
    return FormatIpv4(range.first) + "-" + FormatIpv4(range.last);
}

bool PlanRange(const RangeRequest& request,
               const std::vector<DeviceDescription>& devices,
               const std::vector<LocalInterface>& interfaces,
               const AddressProbe& probe, std::vector<PlanRow>& rows,
               std::string& error) {
    std::optional<std::string> link;
    if (!RangeInterface(request, devices, interfaces, link, error))
        return false;
    // Every address some device reports, whoever reports it; such addresses are never offered as
    // candidates, even when the reporter is a matching device.
    std::map<uint32_t, std::set<uint64_t>> holders;
    for (const DeviceDescription& device : devices)
        if (device.address) holders[*device.address].insert(device.mac);
    // A device's current address and each candidate must pass all three tests: inside the range,
    // not an edge of request.netmask's subnet (SubnetEdge), and no conflict with this host or
    // another device.
    const auto usable = [&](uint32_t a, uint64_t mac) {
        return a >= request.range.first && a <= request.range.last &&
               !SubnetEdge(a, request.netmask) &&
               !KnownConflict(a, mac, interfaces, devices);
    };

    // A map, so rows come out in hardware-address order and a hardware address seen twice yields
    // one row, from its first description; when `link` is empty only devices with no heardOn
    // match.
    std::map<uint64_t, const DeviceDescription*>
        matching;  // by hardware address, its row on the range's link
    for (const DeviceDescription& device : devices)
        if (Matches(device, request.match) && device.heardOn == link)
            matching.emplace(device.mac, &device);

    rows.clear();
    std::set<uint32_t> given;
    std::vector<PlanRow*> waiting;  // rows without an address yet
    for (const auto& [mac, device] : matching) {
        PlanRow row;
        row.line = static_cast<int>(rows.size()) + 1;
        row.mac = mac;
        row.netmask = request.netmask;
        row.gateway = request.gateway;
        row.dhcp = false;
        row.credentials = request.credentials;
        // Keeping a usable current address is what makes a second run give the same rows.
        if (device->address && usable(*device->address, mac)) {
            row.address = device->address;
            given.insert(*device->address);
        }
        rows.push_back(std::move(row));
    }
    // The pointers are taken only after every row is pushed, since push_back can move the rows and
    // leave earlier pointers dangling.
    for (PlanRow& row : rows)
        if (!row.address) waiting.push_back(&row);
    uint64_t next = request.range.first;
    while (!waiting.empty() && link) {
        // More candidates than rows, so that a few taken ones cost no
        // second round.
        std::vector<ProbeTarget> targets;
        // For example 3 waiting rows ask for up to 3 * 2 + 8 = 14 candidates in one probe call.
        const size_t wanted = waiting.size() * 2 + 8;
        for (; next <= request.range.last && targets.size() < wanted; ++next) {
            const uint32_t candidate = static_cast<uint32_t>(next);
            // Passing mac 0 makes any device that reports the candidate a conflict.
            if (!given.count(candidate) && !holders.count(candidate) &&
                usable(candidate, 0))
                targets.push_back(ProbeTarget{*link, candidate});
        }
        if (targets.empty()) break;
        const std::vector<ProbeResult> results = probe(targets);
        size_t taken = 0;
        // Results are matched to targets by position; free candidates go to the waiting rows in
        // order, and a candidate anyone answered for is passed over.
        for (size_t k = 0; k < targets.size() && taken < waiting.size(); ++k) {
            const ProbeResult result =
                k < results.size() ? results[k] : ProbeResult();
            // A candidate that could not be probed ends the whole assignment: every row still
            // waiting gets that probe's reason, and the erase below empties the list.
            if (!result.probed) {
                for (size_t w = taken; w < waiting.size(); ++w)
                    waiting[w]->invalid = ProbeConflict(targets[k], result, 0);
                taken = waiting.size();
                break;
            }
            if (!result.answeredBy.empty()) continue;
            waiting[taken++]->address = targets[k].address;
            given.insert(targets[k].address);
        }
        waiting.erase(waiting.begin(), waiting.begin() + taken);
    }
    // Rows still waiting here either outlasted the range's candidates or had no chosen link, so
    // nothing was probed for them.
    for (PlanRow* row : waiting)
        row->invalid =
            link ? "no free address left in " + RangeText(request.range)
                 : std::string(
                       "the interface the device was "
                       "heard on is not known, so no "
                       "address can be probed for it");
    return true;
}

}  // namespace peer
