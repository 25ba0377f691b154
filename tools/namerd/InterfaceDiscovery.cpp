// InterfaceDiscovery: getifaddrs and sysfs.
#include "tools/namerd/InterfaceDiscovery.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <fstream>

#include "tools/namerd/AddressText.h"

namespace namerd {

namespace {

uint32_t HostOrder(const sockaddr* address) {
    return ntohl(
        reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
}

// Calls `visit` for every entry of the system's interface list.
template <typename Visit>
void ForEachAddress(Visit visit) {
    ifaddrs* list = nullptr;
    // When the list cannot be read, `visit` is not called at all, so both callers then return an
    // empty result.
    if (getifaddrs(&list) != 0) return;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next)
        visit(*entry);
    // The list is freed once the walk ends, so `visit` copies what it keeps (names go into
    // std::string) rather than holding pointers into the entries.
    freeifaddrs(list);
}

}  // namespace

std::vector<HostInterface> ListIPv4Interfaces() {
    std::vector<HostInterface> interfaces;
    ForEachAddress([&](const ifaddrs& entry) {
        // Entries without an address, or with another family such as IPv6 or link-layer entries,
        // are skipped.
        if (!entry.ifa_addr || entry.ifa_addr->sa_family != AF_INET) return;
        const bool known = std::any_of(
            interfaces.begin(), interfaces.end(),
            [&](const HostInterface& i) { return i.name == entry.ifa_name; });
        // An interface with several IPv4 addresses has one list entry per address; only its first
        // one is kept.
        if (known) return;
        HostInterface found;
        found.name = entry.ifa_name;
        found.address = HostOrder(entry.ifa_addr);
        // The netmask is left at 0 when the entry carries none.
        found.netmask = entry.ifa_netmask ? HostOrder(entry.ifa_netmask) : 0;
        found.up = (entry.ifa_flags & IFF_UP) != 0;
        found.loopback = (entry.ifa_flags & IFF_LOOPBACK) != 0;
        interfaces.push_back(found);
    });
    return interfaces;
}

InterfaceChoice ChooseInterfaces(const std::vector<HostInterface>& present,
                                 const std::vector<std::string>& wanted) {
    InterfaceChoice choice;
    // With no names given, the error is set but usageError stays false, since no name the user
    // gave was wrong.
    if (wanted.empty()) {
        for (const HostInterface& candidate : present)
            if (candidate.up && !candidate.loopback)
                choice.interfaces.push_back(candidate);
        if (choice.interfaces.empty())
            choice.error =
                "no up IPv4 interface other than the loopback; name one with "
                "--interface";
        return choice;
    }
    for (const std::string& name : wanted) {
        const auto found = std::find_if(
            present.begin(), present.end(),
            [&](const HostInterface& i) { return i.name == name; });
        // One missing or down name fails the whole choice: the list is cleared so that no partial
        // set is returned, and usageError marks the error as being about that name; a named
        // loopback is accepted.
        if (found == present.end() || !found->up) {
            choice.interfaces.clear();
            choice.usageError = true;
            choice.error = "--interface " + name +
                           (found == present.end()
                                ? ": no such interface with an IPv4 address"
                                : ": the interface is down");
            return choice;
        }
        choice.interfaces.push_back(*found);
    }
    return choice;
}

// Unlike ListIPv4Interfaces, this does not look at the address family, so an up interface with
// only IPv6 or link-layer entries is listed too; the find keeps each name once although an
// interface has several entries.
std::vector<std::string> UpNonLoopbackInterfaceNames() {
    std::vector<std::string> names;
    ForEachAddress([&](const ifaddrs& entry) {
        const bool wanted =
            (entry.ifa_flags & IFF_UP) && !(entry.ifa_flags & IFF_LOOPBACK);
        if (wanted && std::find(names.begin(), names.end(), entry.ifa_name) ==
                          names.end())
            names.push_back(entry.ifa_name);
    });
    return names;
}

std::optional<uint64_t> ReadInterfaceMac(const std::string& name) {
    // Only the first line of the sysfs file is read; a missing file makes getline fail, which
    // gives none.
    std::ifstream file("/sys/class/net/" + name + "/address");
    std::string text;
    if (!std::getline(file, text)) return std::nullopt;
    const std::optional<uint64_t> mac = ParseMac(text);
    // An all-zero address counts as no address, the same as one that does not parse.
    if (!mac || *mac == 0) return std::nullopt;
    return mac;
}

}  // namespace namerd
