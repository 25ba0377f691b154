// Exchange: one request addressed to a device by its hardware address, and
// the wait for its answer.
//
// A device answers to the request's sender (address and port), or with
// flag 0x40 in the request, or when it cannot send there, to
// 255.255.255.255 port 1069; with the request's command, flag 0x80 set
// (and 0x20 kept for a support query), the result in the status field and
// its own hardware address in a record 33.  Answers are taken from either
// place; anything else that arrives meanwhile (other devices' answers,
// hellos, malformed datagrams) is skipped.
#ifndef TOOLS_NAMER_PEER_EXCHANGE_H
#define TOOLS_NAMER_PEER_EXCHANGE_H

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "tools/namer/peer/DatagramChannel.h"
#include "tools/namer/peer/Message.h"

namespace peer {

struct AddressedRequest {
    uint32_t command = 0;
    uint64_t mac = 0;
    bool supportQuery = false;  // flag 0x20: ask only whether it is served
    std::vector<WireRecord> records;  // besides the record 33 added first
};

// Where a request goes and how the device is to answer.
struct Route {
    // A unicast address, or the limited broadcast: with AnyInterface on
    // every selected interface, otherwise on `via` alone.
    Endpoint target{LimitedBroadcast, 0};
    unsigned via = AnyInterface;
    bool broadcastReply = false;  // flag 0x40
    // Later attempts ask for the answer on port 1069: for a device not
    // heard yet, whose direct answer may be lost on its way back.
    bool escalate = false;
};

struct ExchangeOptions {
    Route route;
    Clock::duration timeout = std::chrono::seconds(1);  // per attempt
    int retries = 0;                                    // further attempts
};

struct Reply {
    Message message;
    Endpoint from;
    unsigned arrivedOn = AnyInterface;
    bool broadcast = false;       // came to port 1069
    Clock::duration roundTrip{};  // from the last send to the answer
};

// `flags` joins the support query's 0x20 when that is asked.
Bytes EncodeAddressedRequest(const AddressedRequest& request,
                             uint8_t flags = 0);

// Whether `message` answers `request`.
bool AnswersRequest(const Message& message, const AddressedRequest& request);

// Sends the request once along the route, as the first attempt of
// Exchange does (flag 0x40 when the route asks for it and the channel
// hears port 1069); false when it could not be sent.
bool SendRequest(DatagramChannel& channel, const AddressedRequest& request,
                 const Route& route);

// Sends the request along the route (see Broadcast.h for the limited
// broadcast) and waits up to `timeout` for its answer; repeats the send up
// to `retries` times when none came.  Nothing when no answer came at all
// or the request could not be sent.
std::optional<Reply> Exchange(DatagramChannel& channel,
                              const AddressedRequest& request,
                              const ExchangeOptions& options);

}  // namespace peer

#endif
