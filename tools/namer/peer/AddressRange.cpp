// AddressRange: range parsing, ARP probes and the assignment.
#include "tools/namer/peer/AddressRange.h"

#include <map>
#include <set>

#include "tools/namer/peer/AddressSafety.h"
#include "tools/namer/peer/AddressText.h"
#include "tools/namer/peer/SettingsCheck.h"

namespace peer {

namespace {

constexpr uint32_t MaxRangeSize = 65536;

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
    for (const LocalInterface& local : interfaces)
        if (local.selected && OnSubnetOf(request.range.first, local) &&
            OnSubnetOf(request.range.last, local)) {
            link = local.name;
            return true;
        }
    std::map<std::string, int> heardOn;  // matching devices per interface
    for (const DeviceDescription& device : devices)
        if (Matches(device, request.match) && device.heardOn &&
            Selected(*device.heardOn, interfaces))
            ++heardOn[*device.heardOn];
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

std::optional<AddressRange> ParseAddressRange(const std::string& text) {
    const size_t dash = text.find('-');
    if (dash == std::string::npos) return std::nullopt;
    const std::optional<uint32_t> first = ParseIpv4(text.substr(0, dash));
    const std::optional<uint32_t> last = ParseIpv4(text.substr(dash + 1));
    if (!first || !last || *first > *last || *last - *first >= MaxRangeSize)
        return std::nullopt;
    return AddressRange{*first, *last};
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
    std::map<uint32_t, std::set<uint64_t>> holders;
    for (const DeviceDescription& device : devices)
        if (device.address) holders[*device.address].insert(device.mac);
    const auto usable = [&](uint32_t a, uint64_t mac) {
        return a >= request.range.first && a <= request.range.last &&
               !SubnetEdge(a, request.netmask) &&
               !KnownConflict(a, mac, interfaces, devices);
    };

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
        if (device->address && usable(*device->address, mac)) {
            row.address = device->address;
            given.insert(*device->address);
        }
        rows.push_back(std::move(row));
    }
    for (PlanRow& row : rows)
        if (!row.address) waiting.push_back(&row);
    uint64_t next = request.range.first;
    while (!waiting.empty() && link) {
        // More candidates than rows, so that a few taken ones cost no
        // second round.
        std::vector<ProbeTarget> targets;
        const size_t wanted = waiting.size() * 2 + 8;
        for (; next <= request.range.last && targets.size() < wanted; ++next) {
            const uint32_t candidate = static_cast<uint32_t>(next);
            if (!given.count(candidate) && !holders.count(candidate) &&
                usable(candidate, 0))
                targets.push_back(ProbeTarget{*link, candidate});
        }
        if (targets.empty()) break;
        const std::vector<ProbeResult> results = probe(targets);
        size_t taken = 0;
        for (size_t k = 0; k < targets.size() && taken < waiting.size(); ++k) {
            const ProbeResult result =
                k < results.size() ? results[k] : ProbeResult();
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
