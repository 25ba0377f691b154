// LocalInterface: the host's own network interfaces as the peer tool sees
// them, and the subnet tests that decide how a device can be reached.
//
// A device "fits" an interface when each lies in the other's subnet: the
// device's address in the interface's subnet, and the interface's address
// in the device's (by the device's netmask).  Only then can both sides
// send to each other directly; otherwise the device is on a foreign subnet
// and is reached by limited broadcast on that link, its answers asked for
// on port 1069 (flag 0x40).
#ifndef TOOLS_NAMER_PEER_LOCALINTERFACE_H
#define TOOLS_NAMER_PEER_LOCALINTERFACE_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace peer {

// One IPv4 address of an interface, host order.
struct Subnet {
    uint32_t address = 0;
    uint32_t netmask = 0;
};

struct LocalInterface {
    unsigned index = 0;  // the system's interface index (never 0)
    std::string name;
    bool broadcastCapable =
        false;  // running (a link is there), not loopback, broadcast flag set
    bool selected = false;  // broadcasts go out here
    std::vector<Subnet> subnets;
};

// Whether `address` lies in one of the interface's subnets.
bool OnSubnetOf(uint32_t address, const LocalInterface& local);

// Whether a device with `address` and `netmask` (absent: unknown) fits one
// of the interface's subnets both ways.
bool FitsInterface(uint32_t address, std::optional<uint32_t> netmask,
                   const LocalInterface& local);

// The interface whose subnet holds `address`, preferring `preferred`
// (an index); null when none does.
const LocalInterface* InterfaceHolding(
    uint32_t address, const std::vector<LocalInterface>& interfaces,
    unsigned preferred);

const LocalInterface* InterfaceByIndex(
    const std::vector<LocalInterface>& interfaces, unsigned index);

// Every up interface with its IPv4 addresses (an interface without one
// is listed too), none selected.  Empty when the system cannot say.
// Platform's file (linux/, windows/).
std::vector<LocalInterface> ListLocalInterfaces();

// Selects the interfaces named in `names` (up, with or without a link),
// or, when there are none, every broadcast-capable one.  A name is an
// interface's name (on Windows its friendly name) or, when no interface
// is so named, its index.  False, with `error` set, when a name is not an
// up interface.
bool SelectInterfaces(std::vector<LocalInterface>& interfaces,
                      const std::vector<std::string>& names,
                      std::string& error);

}  // namespace peer

#endif
