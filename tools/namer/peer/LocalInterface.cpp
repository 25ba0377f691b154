// LocalInterface: subnet arithmetic and the system's interface list.
#include "tools/namer/peer/LocalInterface.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <algorithm>
#include <cstring>

namespace peer {

namespace {

bool SameSubnet(uint32_t a, uint32_t b, uint32_t netmask) {
    return (a & netmask) == (b & netmask);
}

// The entry of interface `label`, made on first sight; an address label
// such as "eth0:1" belongs to its interface, "eth0".
LocalInterface* Entry(std::vector<LocalInterface>& list, const char* label) {
    const std::string name(label, std::strcspn(label, ":"));
    for (LocalInterface& local : list)
        if (local.name == name) return &local;
    const unsigned index = if_nametoindex(name.c_str());
    if (index == 0) return nullptr;
    LocalInterface local;
    local.index = index;
    local.name = name;
    list.push_back(local);
    return &list.back();
}

}  // namespace

bool OnSubnetOf(uint32_t address, const LocalInterface& local) {
    for (const Subnet& subnet : local.subnets)
        if (SameSubnet(address, subnet.address, subnet.netmask)) return true;
    return false;
}

bool FitsInterface(uint32_t address, std::optional<uint32_t> netmask,
                   const LocalInterface& local) {
    if (address == 0) return false;
    for (const Subnet& subnet : local.subnets) {
        if (!SameSubnet(address, subnet.address, subnet.netmask)) continue;
        if (!netmask || SameSubnet(address, subnet.address, *netmask))
            return true;
    }
    return false;
}

const LocalInterface* InterfaceHolding(
    uint32_t address, const std::vector<LocalInterface>& interfaces,
    unsigned preferred) {
    const LocalInterface* first = InterfaceByIndex(interfaces, preferred);
    if (first && OnSubnetOf(address, *first)) return first;
    for (const LocalInterface& local : interfaces)
        if (OnSubnetOf(address, local)) return &local;
    return nullptr;
}

const LocalInterface* InterfaceByIndex(
    const std::vector<LocalInterface>& interfaces, unsigned index) {
    for (const LocalInterface& local : interfaces)
        if (local.index == index) return &local;
    return nullptr;
}

std::vector<LocalInterface> ListLocalInterfaces() {
    std::vector<LocalInterface> list;
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0) return list;
    for (const ifaddrs* entry = all; entry; entry = entry->ifa_next) {
        const unsigned flags = entry->ifa_flags;
        if (!(flags & IFF_UP)) continue;
        LocalInterface* local = Entry(list, entry->ifa_name);
        if (!local) continue;
        local->broadcastCapable = (flags & IFF_BROADCAST) &&
                                  (flags & IFF_RUNNING) &&
                                  !(flags & IFF_LOOPBACK);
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

bool SelectInterfaces(std::vector<LocalInterface>& interfaces,
                      const std::vector<std::string>& names,
                      std::string& error) {
    for (LocalInterface& local : interfaces)
        local.selected = names.empty() && local.broadcastCapable;
    for (const std::string& name : names) {
        auto named = std::find_if(
            interfaces.begin(), interfaces.end(),
            [&](const LocalInterface& local) { return local.name == name; });
        if (named == interfaces.end()) {
            error = "no interface " + name + " is up on this host";
            return false;
        }
        named->selected = true;
    }
    return true;
}

}  // namespace peer
