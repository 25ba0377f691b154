// LocalInterface on Linux: the interface list from getifaddrs(3).
#include "tools/namer/peer/LocalInterface.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <cstring>

namespace peer {

namespace {

// The entry of interface `label`, made on first sight; an address label
// such as "eth0:1" belongs to its interface, "eth0".
LocalInterface* Entry(std::vector<LocalInterface>& list, const char* label) {
    // The name stops at the first ':', so "eth0:1" and "eth0" share one entry, and a label without
    // a colon is kept whole.
    const std::string name(label, std::strcspn(label, ":"));
    for (LocalInterface& local : list)
        if (local.name == name) return &local;
    // An unknown name gives index 0 and no entry, and ListLocalInterfaces then skips that address.
    const unsigned index = if_nametoindex(name.c_str());
    if (index == 0) return nullptr;
    LocalInterface local;
    local.index = index;
    local.name = name;
    list.push_back(local);
    // The pointer is into `list` and lasts only until its next push_back, so the caller uses it
    // before asking for another entry.
    return &list.back();
}

}  // namespace

std::vector<LocalInterface> ListLocalInterfaces() {
    std::vector<LocalInterface> list;
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0) return list;
    for (const ifaddrs* entry = all; entry; entry = entry->ifa_next) {
        const unsigned flags = entry->ifa_flags;
        if (!(flags & IFF_UP)) continue;
        LocalInterface* local = Entry(list, entry->ifa_name);
        if (!local) continue;
        // Rewritten for each address entry of the interface, so the flags of its last entry stand.
        local->broadcastCapable = (flags & IFF_BROADCAST) &&
                                  (flags & IFF_RUNNING) &&
                                  !(flags & IFF_LOOPBACK);
        // Only IPv4 addresses with a netmask become subnets; other entries still create the
        // interface, so an interface without IPv4 is listed with no subnets.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET ||
            !entry->ifa_netmask)
            continue;
        Subnet subnet;
        subnet.address =
            ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)
                      ->sin_addr.s_addr);
        subnet.netmask =
            ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)
                      ->sin_addr.s_addr);
        local->subnets.push_back(subnet);
    }
    freeifaddrs(all);
    return list;
}

}  // namespace peer
