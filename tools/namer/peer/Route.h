// Route: where a request to one device goes, where its credentials may
// go, and the exchange with the "no answer" note.
//
// A target address other than the limited broadcast is used as it is.  A
// device heard in this run gets its requests by unicast when its address
// is on a subnet of the interface it was heard on (or another of this
// host's), with flag 0x40 when it could not answer back directly (a
// foreign subnet); otherwise as a limited broadcast with flag 0x40 on that
// one interface.  A device not heard yet is asked by limited broadcast on
// every selected interface, retries with flag 0x40.  `broadcastReply`
// sets flag 0x40 always.
#ifndef TOOLS_NAMER_PEER_ROUTE_H
#define TOOLS_NAMER_PEER_ROUTE_H

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "namer/wire/Protocol.h"
#include "tools/namer/peer/DeviceDescription.h"
#include "tools/namer/peer/Exchange.h"
#include "tools/namer/peer/Notes.h"

namespace peer {

// The device a request is for and how it is reached: the part every
// request addressed to one device shares.
struct Addressing {
    uint64_t mac = 0;
    Endpoint target{LimitedBroadcast, NamerPort};  // where requests go
    bool broadcastReply = false;  // always ask for the answer on port 1069
    Clock::duration timeout = std::chrono::seconds(1);  // per attempt
    int retries = 0;  // further attempts when no answer came
};

Route PlanRoute(const Addressing& device,
                const std::optional<DeviceDescription>& known,
                const std::vector<LocalInterface>& interfaces);

// Learns the device from its hello, asked for by a query (see
// LookUpDevice); notes when it did not answer, and refuses (nothing, with
// a note naming both senders) a device whose hellos conflict.  `others`
// as LookUpDevice's.
std::optional<DeviceDescription> FindDevice(
    DatagramChannel& channel, const Addressing& device, const Notes& notes,
    std::vector<DeviceDescription>* others = nullptr);

// Exchange with the device's timeout and retries along `route`; notes a
// missing answer.
//
// A request that carries credentials (record 2) may be answered
// HostStatusBusy by a device whose credential checks pause after failed
// attempts, without a check.  It is sent again after a random pause of 200
// to 800 ms (so that peers refused alike do not come back together) as
// long as the time spent stays within (retries + 1) x timeout, at least
// once; an answer still busy is returned as it is, with a note.
std::optional<Reply> AskDevice(DatagramChannel& channel,
                               const Addressing& device,
                               AddressedRequest request, const Route& route,
                               const Notes& notes);
// The same along the route for a device not heard yet.
std::optional<Reply> AskDevice(DatagramChannel& channel,
                               const Addressing& device,
                               AddressedRequest request, const Notes& notes);

// The warning CredentialsRoute notes when the credentials for `device`,
// heard as `heard`, go as a broadcast.
std::string BroadcastCredentialsWarning(uint64_t device,
                                        const DeviceDescription& heard);

// For a request that carries credentials: the route to `heard`, with a
// warning note when the credentials go as a broadcast.
Route CredentialsRoute(const Addressing& device, const DeviceDescription& heard,
                       const DatagramChannel& channel, const Notes& notes);

}  // namespace peer

#endif
