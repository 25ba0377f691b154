// NetworkFollower: the settings comparison and the settling of bursts.
#include "tools/namerd/NetworkFollower.h"

#include <algorithm>
#include <bitset>

#include "tools/namerd/AddressText.h"
#include "tools/namerd/RouteTable.h"

namespace namerd {

namespace {

// The pointer points into `list` and stays valid only while that vector is unchanged.
const AnnouncedInterface* FindByName(const Announced& list,
                                     const std::string& name) {
    const auto found = std::find_if(
        list.begin(), list.end(),
        [&](const AnnouncedInterface& i) { return i.name == name; });
    return found == list.end() ? nullptr : &*found;
}

// Names are not compared; callers pair the two interfaces by name before asking.
bool SameSettings(const AnnouncedInterface& a, const AnnouncedInterface& b) {
    return a.address == b.address && a.netmask == b.netmask &&
           a.gateway == b.gateway;
}

// The prefix length of a contiguous netmask; none for any other.
std::optional<int> PrefixLength(uint32_t netmask) {
    const uint32_t host = ~netmask;
    if ((host & (host + 1)) != 0) return std::nullopt;
    return static_cast<int>(std::bitset<32>(netmask).count());
}

std::string AddressWithPrefix(const AnnouncedInterface& interface) {
    const std::optional<int> prefix = PrefixLength(interface.netmask);
    return FormatIpv4(interface.address) +
           (prefix ? "/" + std::to_string(*prefix)
                   : " netmask " + FormatIpv4(interface.netmask));
}

// Joins parts with "; ", with no separator before the first one.
void Append(std::string& text, const std::string& part) {
    if (!text.empty()) text += "; ";
    text += part;
}

}  // namespace

Announced AnnouncedNow(const std::vector<HostInterface>& present,
                       std::string_view routeTable,
                       const std::vector<std::string>& wanted) {
    std::vector<HostInterface> chosen;
    if (wanted.empty()) {
        chosen = ChooseInterfaces(present, {}).interfaces;
    } else {
        // Each name is chosen on its own, so a name that is missing or down gives an empty choice
        // for itself only instead of clearing the whole list, as one call with every name would;
        // the named order is kept.
        for (const std::string& name : wanted) {
            const InterfaceChoice one = ChooseInterfaces(present, {name});
            chosen.insert(chosen.end(), one.interfaces.begin(),
                          one.interfaces.end());
        }
    }
    Announced announced;
    for (const HostInterface& interface : chosen)
        announced.push_back({interface.name, interface.address,
                             interface.netmask,
                             DefaultGateway(routeTable, interface.name)});
    return announced;
}

std::string SettingsText(const AnnouncedInterface& interface) {
    return AddressWithPrefix(interface) +
           (interface.gateway ? " gateway " + FormatIpv4(interface.gateway)
                              : std::string(" no gateway"));
}

std::string DescribeChanges(const Announced& before, const Announced& after) {
    std::string text;
    // Two passes: the first reports interfaces of `before` that are gone or changed in `after`,
    // the second reports those that only `after` has, so the order within either list does not
    // matter.
    for (const AnnouncedInterface& old : before) {
        const AnnouncedInterface* now = FindByName(after, old.name);
        if (!now)
            Append(text, "interface " + old.name +
                             " lost its IPv4 address (was " +
                             SettingsText(old) + ")");
        else if (!SameSettings(old, *now))
            Append(text, "interface " + old.name + " changed: " +
                             SettingsText(old) + " -> " + SettingsText(*now));
    }
    for (const AnnouncedInterface& now : after)
        if (!FindByName(before, now.name))
            Append(text, "interface " + now.name + " has " + SettingsText(now));
    return text;
}

std::string StatusText(const Announced& announced,
                       const std::vector<std::string>& wanted) {
    if (announced.empty()) {
        if (wanted.empty())
            return "waiting for an up interface with an IPv4 address";
        std::string names;
        // Names are joined with ", ", e.g. "eth0, eth1".
        for (const std::string& name : wanted)
            names += (names.empty() ? "" : ", ") + name;
        return "waiting for an IPv4 address on " + names;
    }
    std::string text = "announcing on ";
    for (const AnnouncedInterface& interface : announced) {
        // Compares addresses, not values, so that only the first entry goes without a separator.
        if (&interface != &announced.front()) text += ", ";
        text += interface.name + " " + AddressWithPrefix(interface);
    }
    return text;
}

NetworkFollower::NetworkFollower(Announced announced, Reader read,
                                 SteadyNow now)
    : announced_(std::move(announced)),
      read_(std::move(read)),
      now_(std::move(now)) {}

void NetworkFollower::Notice() {
    // Every notice moves the settle deadline on; only the first notice of an unchecked burst sets
    // firstNotice_, which bounds the delay.
    lastNotice_ = now_();
    if (!firstNotice_) firstNotice_ = lastNotice_;
}

std::optional<SteadyTime::duration> NetworkFollower::UntilCheck() const {
    if (!firstNotice_) return std::nullopt;
    // The earlier of the two deadlines wins: with notices at 0, 100, 200 ms and so on,
    // lastNotice_+250 keeps moving, but firstNotice_+1000 caps the check at 1000 ms; a lone notice
    // at 0 is due at 250 ms.
    const SteadyTime due =
        std::min(lastNotice_ + SettleTime, *firstNotice_ + LongestDelay);
    // Clamped at zero so that a caller asking after the deadline gets an immediate wait rather
    // than a negative one.
    return std::max<SteadyTime::duration>(due - now_(),
                                          SteadyTime::duration::zero());
}

std::string NetworkFollower::CheckIfDue() {
    const std::optional<SteadyTime::duration> left = UntilCheck();
    if (!left || *left > SteadyTime::duration::zero()) return {};
    // Reset before reading, so that notices arriving from here on start a new burst with its own
    // deadlines.
    firstNotice_.reset();
    Announced now = read_();
    std::string changes = DescribeChanges(announced_, now);
    // The fresh settings are taken as announced even when nothing differs, in which case the text
    // returned is empty.
    announced_ = std::move(now);
    return changes;
}

}  // namespace namerd
