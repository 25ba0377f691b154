// NetworkFollower: what namerd announces, and when new interface settings
// call for a restart of the library (which takes them only at its start).
//
// The kernel's notices come in bursts: a DHCP renewal removes and adds an
// address and replaces routes within milliseconds.  The follower reads the
// settings afresh once the notices have been quiet for SettleTime, and no
// later than LongestDelay after the first notice of a burst, so that a
// burst gives one check and a change reaches the peers within two seconds
// even while notices keep coming.  A check that finds what is announced
// already gives no restart.
#ifndef NAMERD_NETWORKFOLLOWER_H
#define NAMERD_NETWORKFOLLOWER_H

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/namerd/InterfaceDiscovery.h"
#include "tools/namerd/SteadyNow.h"

namespace namerd {

// One interface as the library announces it.  Addresses in host order.
struct AnnouncedInterface {
    std::string name;
    uint32_t address = 0;
    uint32_t netmask = 0;
    uint32_t gateway = 0;  // 0: none
};

using Announced = std::vector<AnnouncedInterface>;

// The interfaces to announce on this machine now.  `wanted` empty: every
// up interface with an IPv4 address except the loopback; otherwise those of
// the named interfaces that are up and have an IPv4 address, in the order
// named (an interface that lost its address is left out until it has one
// again).  Each with the gateway of its default route in `routeTable` (the
// text of /proc/net/route).
Announced AnnouncedNow(const std::vector<HostInterface>& present,
                       std::string_view routeTable,
                       const std::vector<std::string>& wanted);

// "10.0.0.5/24 gateway 10.0.0.1"; "no gateway" without one; a netmask
// that is not a prefix is written out ("10.0.0.5 netmask 255.0.255.0").
std::string SettingsText(const AnnouncedInterface& interface);

// One log text for everything that differs between `before` and `after`,
// interface by interface (by name; the order does not count), e.g.
// "interface eth0 changed: 10.0.0.5/24 gateway 10.0.0.1 -> 10.0.0.9/24
// gateway 10.0.0.1"; empty when nothing does.
std::string DescribeChanges(const Announced& before, const Announced& after);

// The status line for the service manager: "announcing on eth0
// 10.0.0.5/24, eth1 ...", or what namerd waits for when there is nothing
// to announce.
std::string StatusText(const Announced& announced,
                       const std::vector<std::string>& wanted);

constexpr std::chrono::milliseconds SettleTime{250};
constexpr std::chrono::milliseconds LongestDelay{1000};

class NetworkFollower {
public:
    using Reader = std::function<Announced()>;

    // `announced`: what the library was started with; `read` reads the
    // settings of the machine now (AnnouncedNow over the system's lists).
    NetworkFollower(Announced announced, Reader read, SteadyNow now);

    // A notice of a change arrived.
    void Notice();

    // The time until the next check, none when no notice waits for one.
    std::optional<SteadyTime::duration> UntilCheck() const;

    // When a check is due: reads the settings and takes them as announced;
    // returns DescribeChanges of the old and new ones, empty when nothing
    // changed.  Empty, reading nothing, when no check is due.
    std::string CheckIfDue();

    const Announced& announced() const { return announced_; }

private:
    Announced announced_;
    Reader read_;
    SteadyNow now_;
    std::optional<SteadyTime> firstNotice_;  // of the burst not yet checked
    SteadyTime lastNotice_{};
};

}  // namespace namerd

#endif
