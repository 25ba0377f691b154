// DeviceDescription: what a hello or boot-up probe says about a device, and
// where it was heard (its printed forms are in output/DeviceRecord.h).
#ifndef TOOLS_NAMER_PEER_DEVICEDESCRIPTION_H
#define TOOLS_NAMER_PEER_DEVICEDESCRIPTION_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/namer/peer/LocalInterface.h"
#include "tools/namer/peer/Message.h"
#include "tools/namer/peer/RecordValues.h"

namespace peer {

// What one device may bring into a description.  A hello fits the
// device's own receive buffer (8192 bytes, DeviceReceiveBuffer in
// Discovery.h); of that a description keeps at most these, so that a row
// costs a few kilobytes whatever a sender puts into its hello.
constexpr size_t MaxKeptText = 256;  // bytes of a name or text
constexpr size_t MaxKeptServices = 32;
constexpr size_t MaxKeptServiceName = 64;  // bytes

struct DeviceDescription {
    uint64_t mac = 0;
    uint32_t source = 0;  // sender of the datagram
    std::optional<std::string> interfaceName;
    std::optional<uint32_t> address;
    std::optional<NetworkSettings> settings;
    std::optional<DeviceKind> kind;
    std::array<std::optional<std::string>, 4> texts;  // records 37 to 40
    std::optional<std::vector<Service>> services;

    // Where it was heard: the local interface (index and name, when
    // known) and whether its address and netmask fit that interface's
    // subnet (see LocalInterface.h); unknown without the interface.
    unsigned heardOnIndex = 0;
    std::optional<std::string> heardOn;
    std::optional<bool> reachable;

    // Another sender that spoke for the same hardware address on the same
    // interface while this one was listened for: one of the two is not the
    // device (see Conflicted in Discovery.h).
    std::optional<uint32_t> otherSender;
};

// Nothing when the message carries no hardware address.  The first record
// of each type counts, as on the device.  Texts longer than MaxKeptText and
// service names longer than MaxKeptServiceName are cut, services past
// MaxKeptServices left out.
std::optional<DeviceDescription> DescribeDevice(const Message& message,
                                                uint32_t source);

// Sets heardOn and reachable from the interface with index `arrivedOn`.
void PlaceDevice(DeviceDescription& device, unsigned arrivedOn,
                 const std::vector<LocalInterface>& interfaces);

// "type/subtype", e.g. "5/7".
std::string DeviceKindText(DeviceKind kind);

// "name=port,name=port" with names made printable; "" for no service.
std::string ServicesText(const std::vector<Service>& services);

}  // namespace peer

#endif
