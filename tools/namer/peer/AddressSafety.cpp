// AddressSafety: the rules, then one probe for what is left.
#include "tools/namer/peer/AddressSafety.h"

#include <map>
#include <memory>
#include <mutex>

#include "tools/namer/peer/AddressText.h"

namespace peer {

namespace {

// Hardware addresses in the order given, joined by ", ".
std::string MacList(const std::vector<uint64_t>& macs) {
    std::string text;
    for (uint64_t mac : macs)
        text += (text.empty() ? "" : ", ") + FormatMac(mac);
    return text;
}

// Marks every use whose address another use (another line) also gives.
void RepeatedAddresses(const std::vector<AddressUse>& uses,
                       std::vector<std::optional<std::string>>& problems) {
    std::map<uint32_t, std::vector<size_t>> byAddress;
    for (size_t i = 0; i < uses.size(); ++i)
        byAddress[uses[i].address].push_back(i);
    for (const auto& [address, indexes] : byAddress) {
        if (indexes.size() < 2) continue;
        std::string lines;
        for (size_t index : indexes)
            lines +=
                (lines.empty() ? "" : ", ") + std::to_string(uses[index].line);
        // A use that already has a problem, such as a known conflict, keeps it; only the others
        // get the repeat message.
        for (size_t index : indexes)
            if (!problems[index])
                problems[index] = FormatIpv4(address) +
                                  " is given on more than one row (lines " +
                                  lines + ")";
    }
}

}  // namespace

std::optional<std::string> KnownConflict(
    uint32_t address, uint64_t mac,
    const std::vector<LocalInterface>& interfaces,
    const std::vector<DeviceDescription>& devices) {
    // This host's own addresses are checked before any device, so that reason wins when both
    // apply.
    for (const LocalInterface& local : interfaces)
        for (const Subnet& subnet : local.subnets)
            if (subnet.address == address)
                return FormatIpv4(address) + " is an address of this host (" +
                       local.name + ")";
    // The device itself (same hardware address) reporting the address is no conflict; with mac 0
    // every reporting device with a nonzero hardware address is one.
    for (const DeviceDescription& device : devices)
        if (device.mac != mac && device.address == address)
            return FormatIpv4(address) + " is the address of device " +
                   FormatMac(device.mac);
    return std::nullopt;
}

std::optional<std::string> ProbeConflict(const ProbeTarget& target,
                                         const ProbeResult& result,
                                         uint64_t mac) {
    const std::string address = FormatIpv4(target.address);
    // A probe that did not run is always a refusal, never taken for free.
    if (!result.probed)
        return address + " could not be probed for ARP answers on " +
               target.interfaceName + ": " + result.why +
               "; an address not probed is not given";
    std::vector<uint64_t> others;
    // Only answers from other hardware addresses count; an answer from the device itself is not a
    // holder.
    for (uint64_t by : result.answeredBy)
        if (by != mac) others.push_back(by);
    if (others.empty()) return std::nullopt;
    return address + " answers ARP on " + target.interfaceName + " (from " +
           MacList(others) + "): another host holds it";
}

std::vector<std::optional<std::string>> AddressProblems(
    const std::vector<AddressUse>& uses,
    const std::vector<LocalInterface>& interfaces,
    const std::vector<DeviceDescription>& devices, const AddressProbe& probe) {
    std::vector<std::optional<std::string>> problems(uses.size());
    for (size_t i = 0; i < uses.size(); ++i)
        problems[i] =
            KnownConflict(uses[i].address, uses[i].mac, interfaces, devices);
    RepeatedAddresses(uses, problems);
    std::vector<ProbeTarget> targets;
    std::vector<size_t> probed;  // the use of each target
    for (size_t i = 0; i < uses.size(); ++i) {
        const AddressUse& use = uses[i];
        // Skips uses already refused and a device keeping its current address; an absent current
        // never equals the address, so such a device is probed.
        if (problems[i] || use.current == use.address) continue;
        if (!use.heardOn) {
            problems[i] = FormatIpv4(use.address) +
                          " cannot be probed: the interface the device was "
                          "heard on is not known";
            continue;
        }
        targets.push_back(ProbeTarget{*use.heardOn, use.address});
        probed.push_back(i);
    }
    // No probe call is made when nothing is left to probe.
    if (targets.empty()) return problems;
    const std::vector<ProbeResult> results = probe(targets);
    // probed[k] maps each result back to its use; when the probe returns fewer results than
    // targets, the rest are refused as not probed with "no answer".
    for (size_t k = 0; k < targets.size(); ++k)
        problems[probed[k]] =
            k < results.size()
                ? ProbeConflict(targets[k], results[k], uses[probed[k]].mac)
                : ProbeConflict(targets[k], ProbeResult{false, {}, "no answer"},
                                uses[probed[k]].mac);
    return problems;
}

AddressProbe RememberingProbe(AddressProbe probe) {
    struct Memory {
        std::mutex mutex;
        std::map<std::pair<std::string, uint32_t>, ProbeResult> known;
    };
    // Held by shared pointer, so every copy of the returned function shares one memory of answers.
    const auto memory = std::make_shared<Memory>();
    return [probe = std::move(probe),
            memory](const std::vector<ProbeTarget>& targets) {
        std::vector<ProbeTarget> asked;
        {
            // The lock is held only while reading or writing the memory; the probe runs with it
            // released, so a slow probe does not hold up other callers.
            std::lock_guard<std::mutex> lock(memory->mutex);
            for (const ProbeTarget& target : targets)
                if (!memory->known.count(
                        {target.interfaceName, target.address}))
                    asked.push_back(target);
        }
        const std::vector<ProbeResult> answers =
            asked.empty() ? std::vector<ProbeResult>() : probe(asked);
        std::lock_guard<std::mutex> lock(memory->mutex);
        // Every answer is remembered, a failed probe's included, so a later call does not ask
        // again.
        for (size_t i = 0; i < asked.size() && i < answers.size(); ++i)
            memory->known[{asked[i].interfaceName, asked[i].address}] =
                answers[i];
        std::vector<ProbeResult> results;
        // Answers come back in the order of `targets`; a target with no remembered answer is
        // reported as not probed.
        for (const ProbeTarget& target : targets) {
            const auto found =
                memory->known.find({target.interfaceName, target.address});
            results.push_back(found != memory->known.end()
                                  ? found->second
                                  : ProbeResult{false, {}, "no answer"});
        }
        return results;
    };
}

}  // namespace peer
