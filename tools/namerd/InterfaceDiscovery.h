// InterfaceDiscovery: this machine's network interfaces as the daemon
// describes them to the library.
#ifndef NAMERD_INTERFACEDISCOVERY_H
#define NAMERD_INTERFACEDISCOVERY_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace namerd {

struct HostInterface {
    std::string name;
    uint32_t address = 0;  // host order
    uint32_t netmask = 0;
    bool up = false;
    bool loopback = false;
};

// Every interface with an IPv4 address, in the system's order, with its
// first IPv4 address.  Empty when the list cannot be read.
std::vector<HostInterface> ListIPv4Interfaces();

struct InterfaceChoice {
    std::vector<HostInterface> interfaces;
    std::string error;        // empty on success
    bool usageError = false;  // the error is about a named interface
};

// `wanted` empty: every up interface except loopbacks, an error when there
// is none.  Otherwise exactly the named ones in that order, each of which
// must be present and up (a loopback too).
InterfaceChoice ChooseInterfaces(const std::vector<HostInterface>& present,
                                 const std::vector<std::string>& wanted);

// The names of the up interfaces that are not loopbacks, whatever their
// addresses, in the system's order.
std::vector<std::string> UpNonLoopbackInterfaceNames();

// The hardware address in /sys/class/net/<name>/address; none when it is
// missing, not an Ethernet-style address, or all zero.
std::optional<uint64_t> ReadInterfaceMac(const std::string& name);

}  // namespace namerd

#endif
