// Broadcast: requests to the limited broadcast on every selected interface
// of a channel, and how a device is asked to answer them.
//
// A device answers to the request's sender unless the request carries
// flag 0x40, which makes it answer to 255.255.255.255 port 1069.  A device
// on a foreign subnet, or one without a route back, can only answer that
// way; so can every device asked over an interface without an IPv4
// address, which gets flag 0x40 whatever the mode.
#ifndef TOOLS_NAMER_PEER_BROADCAST_H
#define TOOLS_NAMER_PEER_BROADCAST_H

#include <cstdint>
#include <functional>

#include "tools/namer/peer/DatagramChannel.h"

namespace peer {

enum class ReplyMode {
    Direct,     // to the sender
    Broadcast,  // with flag 0x40
    Both,       // two requests, one of each
};

// Builds the request with the given flag byte; empty when it cannot.
using RequestEncoder = std::function<Bytes(uint8_t flags)>;

// Sends to 255.255.255.255:1069 on every selected interface of the
// channel, or by the routing table when none is selected.  True when at
// least one datagram went out.
bool SendToEveryInterface(DatagramChannel& channel,
                          const RequestEncoder& encode, ReplyMode mode);

}  // namespace peer

#endif
