// LocalInterface: subnet arithmetic and the choice of interfaces; the
// system's interface list is the platform's (linux/, windows/).
#include "tools/namer/peer/LocalInterface.h"

#include <algorithm>

namespace peer {

namespace {

bool SameSubnet(uint32_t a, uint32_t b, uint32_t netmask) {
    return (a & netmask) == (b & netmask);
}

}  // namespace

bool OnSubnetOf(uint32_t address, const LocalInterface& local) {
    for (const Subnet& subnet : local.subnets)
        if (SameSubnet(address, subnet.address, subnet.netmask)) return true;
    return false;
}

bool FitsInterface(uint32_t address, std::optional<uint32_t> netmask,
                   const LocalInterface& local) {
    // Address 0 fits no interface.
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
    // The preferred interface is tried first, so overlapping subnets resolve to it; otherwise the
    // first holding interface in list order wins.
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

bool SelectInterfaces(std::vector<LocalInterface>& interfaces,
                      const std::vector<std::string>& names,
                      std::string& error) {
    // With names given, selection starts from nothing selected, so only named interfaces are used,
    // even ones that are not broadcast-capable.
    for (LocalInterface& local : interfaces)
        local.selected = names.empty() && local.broadcastCapable;
    for (const std::string& name : names) {
        auto named = std::find_if(
            interfaces.begin(), interfaces.end(),
            [&](const LocalInterface& local) { return local.name == name; });
        // Names are matched before indexes, so an interface whose name looks like a number wins
        // over the interface with that index.
        if (named == interfaces.end())
            named = std::find_if(interfaces.begin(), interfaces.end(),
                                 [&](const LocalInterface& local) {
                                     return std::to_string(local.index) == name;
                                 });
        // The function stops at the first unknown name; interfaces named earlier stay selected.
        if (named == interfaces.end()) {
            error = "no interface " + name + " is up on this host";
            return false;
        }
        named->selected = true;
    }
    return true;
}

}  // namespace peer
