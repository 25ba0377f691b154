// ArpProbe on Linux: one AF_PACKET datagram socket per interface, the ARP
// header written here and the Ethernet header by the kernel.
#include "tools/namer/peer/ArpProbe.h"

#include <arpa/inet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netpacket/packet.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <thread>

#include "tools/namer/peer/DatagramChannel.h"

namespace peer {

namespace {

// Hardware type, protocol type, the two lengths and the operation (8 bytes), plus two 6-byte and
// two 4-byte addresses, make 28.
constexpr size_t ArpLength = 28;  // Ethernet and IPv4 sizes
constexpr uint16_t ArpRequest = 1;
constexpr uint16_t ArpReply = 2;
// Each interface gets this many rounds of probes, spaced a quarter of ArpProbeWait apart.
constexpr int SendRounds = 2;

using HardwareAddress = std::array<uint8_t, ETH_ALEN>;

// The probes of one interface: its socket and the targets it asks for.
struct Link {
    int fd = -1;
    int index = 0;
    HardwareAddress own{};
    // Keyed by address, so targets asking for the same address on one interface share one probe
    // and each gets the answer.
    std::map<uint32_t, std::vector<size_t>> targets;  // address: indexes
};

uint64_t MacValue(const uint8_t* bytes) {
    uint64_t value = 0;
    // Packs the six bytes big-endian into the low 48 bits, so a MAC compares as one number.
    for (size_t i = 0; i < ETH_ALEN; ++i) value = value << 8 | bytes[i];
    return value;
}

std::string SocketFailure(const std::string& interfaceName, int error) {
    if (error == EPERM || error == EACCES)
        return "probing for ARP answers needs CAP_NET_RAW (run namer as "
               "root)";
    return "cannot probe on " + interfaceName + ": " + std::strerror(error);
}

// Opens the link's socket; "" on success, else why not.
std::string OpenLink(const std::string& interfaceName, Link& link) {
    link.index = static_cast<int>(if_nametoindex(interfaceName.c_str()));
    if (link.index == 0) return interfaceName + " is not an interface here";
    ifreq request{};
    // The name plus its terminator must fit ifr_name; request was zeroed, so the copy below stays
    // terminated.
    if (interfaceName.size() >= sizeof request.ifr_name)
        return interfaceName + " is not an interface here";
    std::memcpy(request.ifr_name, interfaceName.c_str(), interfaceName.size());
    link.fd = socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_ARP));
    if (link.fd < 0) return SocketFailure(interfaceName, errno);
    // The interface's own MAC fills the sender field of each probe and lets TakeAnswer skip frames
    // this host sent.
    if (ioctl(link.fd, SIOCGIFHWADDR, &request) != 0)
        return SocketFailure(interfaceName, errno);
    if (request.ifr_hwaddr.sa_family != ARPHRD_ETHER)
        return interfaceName + " is not an Ethernet interface";
    std::memcpy(link.own.data(), request.ifr_hwaddr.sa_data, ETH_ALEN);
    sockaddr_ll local{};
    local.sll_family = AF_PACKET;
    local.sll_protocol = htons(ETH_P_ARP);
    local.sll_ifindex = link.index;
    // Bound to the one interface, so the socket hears ARP from that link only.
    if (bind(link.fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
        return SocketFailure(interfaceName, errno);
    return "";
}

void SendProbes(const Link& link) {
    sockaddr_ll to{};
    to.sll_family = AF_PACKET;
    to.sll_protocol = htons(ETH_P_ARP);
    to.sll_ifindex = link.index;
    to.sll_halen = ETH_ALEN;
    // An all-ones destination sends the probe to the link's broadcast address.
    std::memset(to.sll_addr, 0xFF, ETH_ALEN);
    for (const auto& entry : link.targets) {
        // Only the fixed header is set; the rest stays zero until the sender MAC and the target
        // address are copied in.
        uint8_t frame[ArpLength] = {0, 1, 8, 0, ETH_ALEN, 4, 0, ArpRequest};
        std::memcpy(frame + 8, link.own.data(), ETH_ALEN);
        // Sender address 0.0.0.0 (bytes 14..17), target hardware address
        // unknown (18..23), then the address asked for.
        const uint32_t target = htonl(entry.first);
        std::memcpy(frame + 24, &target, 4);
        // A lost probe is covered by the second round.
        (void)sendto(link.fd, frame, sizeof frame, 0,
                     reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
}

// Takes in one ARP packet heard on the link: its sender answers for the
// address it claims (a reply or an announcement) or asks for without one
// (another host's probe).  Returns how many targets got their first
// answer.
size_t TakeAnswer(const uint8_t* packet, size_t length, const Link& link,
                  std::vector<ProbeResult>& results) {
    if (length < ArpLength || packet[0] != 0 || packet[1] != 1 ||
        packet[2] != 8 || packet[3] != 0 || packet[4] != ETH_ALEN ||
        packet[5] != 4)
        return 0;
    const uint16_t operation =
        static_cast<uint16_t>(packet[6] << 8 | packet[7]);
    if (operation != ArpRequest && operation != ArpReply) return 0;
    // A frame from this interface's own MAC is never counted as an answer.
    if (std::equal(link.own.begin(), link.own.end(), packet + 8)) return 0;
    uint32_t sender = 0, asked = 0;
    std::memcpy(&sender, packet + 14, 4);
    std::memcpy(&asked, packet + 24, 4);
    const uint32_t claimed = ntohl(
        sender != 0 ? sender : (operation == ArpRequest ? asked : sender));
    const auto found = link.targets.find(claimed);
    if (claimed == 0 || found == link.targets.end()) return 0;
    const uint64_t mac = MacValue(packet + 8);
    size_t first = 0;
    for (size_t index : found->second) {
        std::vector<uint64_t>& by = results[index].answeredBy;
        // Counts only a target's first answering MAC; a MAC heard again is not added twice.
        if (by.empty()) ++first;
        if (std::find(by.begin(), by.end(), mac) == by.end()) by.push_back(mac);
    }
    return first;
}

}  // namespace

std::vector<ProbeResult> ArpProbe(const std::vector<ProbeTarget>& targets) {
    std::vector<ProbeResult> results(targets.size());
    // Targets are grouped by interface name, then by address, keeping their indexes into results.
    std::map<std::string, Link> links;
    for (size_t i = 0; i < targets.size(); ++i)
        links[targets[i].interfaceName].targets[targets[i].address].push_back(
            i);
    size_t waiting = 0;  // probed targets without an answer yet
    std::vector<pollfd> polled;
    std::vector<Link*> polledLinks;
    for (auto& [name, link] : links) {
        const std::string failure = OpenLink(name, link);
        for (const auto& entry : link.targets)
            for (size_t index : entry.second) {
                // A link that fails to open marks its targets as not probed, with the reason, and
                // adds nothing to waiting.
                results[index].probed = failure.empty();
                results[index].why = failure;
                if (failure.empty()) ++waiting;
            }
        if (!failure.empty()) continue;
        polled.push_back(pollfd{link.fd, POLLIN, 0});
        polledLinks.push_back(&link);
    }
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + ArpProbeWait;
    int sent = 0;
    while (waiting > 0) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline) break;
        // The first round is due at start and the second at start plus a quarter of ArpProbeWait.
        const Clock::time_point nextRound = start + sent * (ArpProbeWait / 4);
        if (sent < SendRounds && now >= nextRound) {
            for (const Link* link : polledLinks) SendProbes(*link);
            ++sent;
            // Loops straight back so that the time is read again after sending.
            continue;
        }
        // While rounds remain, wakes at the next round; otherwise at the deadline.
        const Clock::time_point wake =
            sent < SendRounds ? std::min(nextRound, deadline) : deadline;
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(wake - now);
        // One millisecond is added because the cast truncates, which could wake just before wake;
        // EINTR only loops again.
        if (poll(polled.data(), polled.size(),
                 static_cast<int>(wait.count()) + 1) < 0 &&
            errno != EINTR)
            break;
        for (size_t i = 0; i < polled.size(); ++i) {
            if (!(polled[i].revents & POLLIN)) continue;
            uint8_t packet[256];
            sockaddr_ll from{};
            socklen_t fromLength = sizeof from;
            const ssize_t got =
                recvfrom(polled[i].fd, packet, sizeof packet, MSG_DONTWAIT,
                         reinterpret_cast<sockaddr*>(&from), &fromLength);
            // PACKET_OUTGOING skips this host's own probes, which the packet socket also hears.
            if (got <= 0 || from.sll_pkttype == PACKET_OUTGOING) continue;
            // min keeps waiting from wrapping below zero.
            waiting -=
                std::min(waiting, TakeAnswer(packet, static_cast<size_t>(got),
                                             *polledLinks[i], results));
        }
    }
    // Also closes the socket of a link that opened but failed a later step, since its fd is kept.
    for (auto& entry : links)
        if (entry.second.fd >= 0) close(entry.second.fd);
    return results;
}

}  // namespace peer
