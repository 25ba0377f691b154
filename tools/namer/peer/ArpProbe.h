// ArpProbe: who answers for an IPv4 address on a link, asked the way
// duplicate address detection asks: an ARP request whose sender address
// is 0.0.0.0, so that no host's neighbour table learns anything from it.
// The peer probes every address it is about to give a device before it
// gives it.  The system calls live in the platform's file of the same
// name (linux/ArpProbe.cpp; windows/ArpProbe.cpp asks the system's ARP,
// from the adapter's own address, and only on an adapter whose subnet
// holds the address); what an answer means is AddressSafety.h's.
#ifndef TOOLS_NAMER_PEER_ARPPROBE_H
#define TOOLS_NAMER_PEER_ARPPROBE_H

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace peer {

struct ProbeTarget {
    std::string interfaceName;  // the link to ask on
    uint32_t address = 0;       // host order
};

struct ProbeResult {
    bool probed = false;  // false: the probe could not run; `why` says why
    std::vector<uint64_t> answeredBy;  // hardware addresses, each once
    std::string why;
};

// One result per target, in the targets' order.
using AddressProbe =
    std::function<std::vector<ProbeResult>(const std::vector<ProbeTarget>&)>;

// How long a probe listens in all, however many targets it asks for.
constexpr auto ArpProbeWait = std::chrono::milliseconds(1000);

// Probes every target at once: per interface one packet socket, two
// requests per address a quarter of the wait apart, then answers collected
// until ArpProbeWait has passed (or every target has one).  A reply, an
// announcement or another host's probe for the address counts as an
// answer from its sender.  Needs CAP_NET_RAW: without it, and on an
// interface that is not Ethernet or not there, the targets come back not
// probed with the reason.
std::vector<ProbeResult> ArpProbe(const std::vector<ProbeTarget>& targets);

}  // namespace peer

#endif
