// ArpProbe on Windows: the system's own ARP through SendARP, one call per
// target on a few threads at once.  Windows asks only from an address of
// its own, so an address is probed only on an adapter whose subnet holds
// it; any other target comes back not probed, and the address is refused
// as one that cannot be probed.  SendARP answers from the system's
// neighbour cache when it holds the address, which counts as an answer.
#include "tools/namer/peer/ArpProbe.h"

#include <winsock2.h>  // before the other Windows headers

#include <iphlpapi.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "tools/namer/peer/AddressText.h"
#include "tools/namer/peer/LocalInterface.h"

namespace peer {

namespace {

constexpr size_t MostAtOnce = 16;  // SendARP calls in flight

// The adapter's own address on the subnet that holds `address`; 0 when
// none does.
uint32_t SourceFor(uint32_t address, const LocalInterface& local) {
    for (const Subnet& subnet : local.subnets)
        if ((subnet.address & subnet.netmask) == (address & subnet.netmask))
            return subnet.address;
    return 0;
}

// The probe of `target` from `source`, both host order.
void Probe(uint32_t target, uint32_t source, ProbeResult& result) {
    ULONG mac[2] = {};
    ULONG length = 6;
    const DWORD status = SendARP(htonl(target), htonl(source), mac, &length);
    result.probed = true;
    if (status == NO_ERROR && length == 6) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(mac);
        uint64_t value = 0;
        for (size_t i = 0; i < 6; ++i) value = value << 8 | bytes[i];
        result.answeredBy.push_back(value);
        return;
    }
    // No answer in the system's time: the address is free.
    if (status == ERROR_BAD_NET_NAME || status == ERROR_GEN_FAILURE) return;
    result.probed = false;
    result.why = status == ERROR_NOT_SUPPORTED
                     ? "this system does not probe addresses (SendARP is "
                       "not supported)"
                     : "SendARP failed with error " + std::to_string(status);
}

}  // namespace

std::vector<ProbeResult> ArpProbe(const std::vector<ProbeTarget>& targets) {
    std::vector<ProbeResult> results(targets.size());
    const std::vector<LocalInterface> interfaces = ListLocalInterfaces();
    std::vector<std::pair<size_t, uint32_t>> work;  // target, source
    for (size_t i = 0; i < targets.size(); ++i) {
        const ProbeTarget& target = targets[i];
        const auto local = std::find_if(
            interfaces.begin(), interfaces.end(), [&](const LocalInterface& l) {
                return l.name == target.interfaceName;
            });
        if (local == interfaces.end()) {
            results[i].why = target.interfaceName + " is not an interface here";
            continue;
        }
        const uint32_t source = SourceFor(target.address, *local);
        if (source == 0) {
            results[i].why =
                "Windows probes an address only on an adapter "
                "whose subnet holds it, and " +
                FormatIpv4(target.address) + " is on no subnet of " +
                target.interfaceName;
            continue;
        }
        work.emplace_back(i, source);
    }
    std::atomic<size_t> next{0};
    const auto worker = [&] {
        for (size_t k = next++; k < work.size(); k = next++)
            Probe(targets[work[k].first].address, work[k].second,
                  results[work[k].first]);
    };
    std::vector<std::thread> threads;
    for (size_t t = 0; t < std::min(MostAtOnce, work.size()); ++t)
        threads.emplace_back(worker);
    for (std::thread& thread : threads) thread.join();
    return results;
}

}  // namespace peer
