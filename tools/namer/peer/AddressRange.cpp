// AddressRange: range parsing, ARP probes and the assignment.
#include "tools/namer/peer/AddressRange.h"

#include <spawn.h>
#include <sys/wait.h>
#include <algorithm>
#include <cerrno>
#include <map>
#include <set>

#include "tools/namer/peer/AddressInput.h"
#include "tools/namer/peer/AddressText.h"
#include "tools/namer/peer/NumberText.h"
#include "tools/namer/peer/PrintableText.h"

extern char** environ;

namespace peer {

namespace {

constexpr uint32_t MaxRangeSize = 65536;

const char* const NotARange =
    " is not a range: give FIRST-LAST (172.31.5.100-172.31.5.109), FIRST-N "
    "with N the last number of the last address (172.31.5.100-109), or a "
    "subnet for its host addresses (172.31.5.96/28)";

bool Matches(const DeviceDescription& device,
             const std::optional<DeviceKind>& match) {
    if (!match) return true;
    if (!device.kind || device.kind->type != match->type) return false;
    return match->subtype == 0 || device.kind->subtype == match->subtype;
}

}  // namespace

std::optional<AddressRange> ParseAddressRange(const std::string& text,
                                              std::string* problem) {
    const auto refuse = [&](const std::string& why) {
        if (problem) *problem = PrintableText(text) + why;
        return std::nullopt;
    };
    const size_t split = text.find_first_of("-/");
    const std::optional<uint32_t> first = ParseIpv4(text.substr(0, split));
    if (split == std::string::npos || !first) return refuse(NotARange);
    const std::string rest = text.substr(split + 1);
    uint64_t from = *first, to = 0;
    if (text[split] == '/') {
        const std::optional<uint32_t> length = ParsePrefixLength(rest);
        if (!length) return refuse(NotARange);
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
    if (from > to) return refuse(": the last address comes before the first");
    if (to - from >= MaxRangeSize)
        return refuse(" holds " + std::to_string(to - from + 1) +
                      " addresses; a range takes at most " +
                      std::to_string(MaxRangeSize));
    return AddressRange{static_cast<uint32_t>(from), static_cast<uint32_t>(to)};
}

ProbeAnswer ArpProbe(const std::string& interfaceName, uint32_t address,
                     std::string& why) {
    const std::string target = FormatIpv4(address);
    const char* argv[] = {"arping",
                          "-D",
                          "-q",
                          "-c",
                          "2",
                          "-w",
                          "1",
                          "-I",
                          interfaceName.c_str(),
                          target.c_str(),
                          nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, "arping", nullptr, nullptr,
                     const_cast<char* const*>(argv), environ) != 0) {
        why = "arping (iputils) cannot be run";
        return ProbeAnswer::Unknown;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            why = "arping did not finish";
            return ProbeAnswer::Unknown;
        }
    }
    // Duplicate address detection: 0 when nothing answered, 1 when a host did.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ProbeAnswer::Free;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 1)
        return ProbeAnswer::Taken;
    why = "arping failed on " + interfaceName;
    return ProbeAnswer::Unknown;
}

std::vector<PlanRow> PlanRange(const RangeRequest& request,
                               const std::vector<DeviceDescription>& devices,
                               const AddressProbe& probe) {
    std::map<uint32_t, std::set<uint64_t>> holders;
    for (const DeviceDescription& device : devices)
        if (device.address) holders[*device.address].insert(device.mac);
    const auto inRange = [&](uint32_t a) {
        return a >= request.range.first && a <= request.range.last;
    };

    std::map<uint64_t, const DeviceDescription*>
        matching;  // by hardware address, first row of each
    for (const DeviceDescription& device : devices)
        if (Matches(device, request.match))
            matching.emplace(device.mac, &device);

    std::vector<PlanRow> rows;
    std::set<uint32_t> given;
    for (const auto& [mac, device] : matching) {
        PlanRow row;
        row.line = static_cast<int>(rows.size()) + 1;
        row.mac = mac;
        row.netmask = request.netmask;
        row.gateway = request.gateway;
        row.dhcp = false;
        row.credentials = request.credentials;
        if (device->address && inRange(*device->address) &&
            holders[*device->address].size() == 1) {
            row.address = device->address;
            given.insert(*device->address);
        }
        rows.push_back(std::move(row));
    }
    uint64_t next = request.range.first;
    for (PlanRow& row : rows) {
        if (row.address) continue;
        const DeviceDescription& device = *matching.at(row.mac);
        std::string unknown;
        for (; next <= request.range.last && !row.address; ++next) {
            const uint32_t candidate = static_cast<uint32_t>(next);
            if (holders.count(candidate) || given.count(candidate)) continue;
            std::string why;
            const ProbeAnswer answer =
                device.heardOn ? probe(*device.heardOn, candidate, why)
                               : ProbeAnswer::Unknown;
            if (answer == ProbeAnswer::Taken) continue;
            if (answer == ProbeAnswer::Unknown) {
                unknown = FormatIpv4(candidate) + " could not be probed: " +
                          (device.heardOn ? why
                                          : "the interface the device was "
                                            "heard on is not known");
                break;
            }
            row.address = candidate;
            given.insert(candidate);
        }
        if (!row.address)
            row.invalid =
                unknown.empty() ? "no free address left in the range" : unknown;
        if (!unknown.empty()) break;
    }
    for (PlanRow& row : rows)
        if (!row.address && !row.invalid)
            row.invalid =
                "not assigned: an earlier address could not be probed";
    return rows;
}

}  // namespace peer
