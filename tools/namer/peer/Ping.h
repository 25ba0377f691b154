// Ping: command 0 to one device, a number of times, and the round trip of
// each answer.
#ifndef TOOLS_NAMER_PEER_PING_H
#define TOOLS_NAMER_PEER_PING_H

#include <functional>
#include <vector>

#include "tools/namer/peer/Route.h"

namespace peer {

struct PingRequest {
    Addressing device;
    int count = 1;
    Clock::duration interval{};  // between one ping and the next
};

struct PingReply {
    int seq = 0;  // counts from 1
    Endpoint from;
    Clock::duration roundTrip{};
    uint32_t status = 0;
};

// Sends `count` pings, `interval` apart, each with the device's retries;
// `onReply` (may be empty) sees each answer as it comes, a ping that got
// none is noted.  Returns the answers.
std::vector<PingReply> Ping(
    DatagramChannel& channel, const PingRequest& request,
    const std::function<void(const PingReply&)>& onReply, const Notes& notes);

}  // namespace peer

#endif
