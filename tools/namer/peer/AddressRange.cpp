// AddressRange: range parsing, ARP probes and the assignment.
#include "tools/namer/peer/AddressRange.h"

#include <spawn.h>
#include <sys/wait.h>
#include <algorithm>
#include <cerrno>
#include <map>
#include <set>

#include "tools/namer/peer/AddressText.h"

extern char** environ;

namespace peer {

namespace {

constexpr uint32_t MaxRangeSize = 65536;

bool Matches(const DeviceDescription& device,
             const std::optional<DeviceKind>& match) {
    if (!match) return true;
    if (!device.kind || device.kind->type != match->type) return false;
    return match->subtype == 0 || device.kind->subtype == match->subtype;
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
