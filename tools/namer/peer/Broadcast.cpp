// Broadcast: one request per interface and reply mode.
#include "tools/namer/peer/Broadcast.h"

#include "namer/wire/Protocol.h"

namespace peer {

namespace {

// Builds the request with `flags` and broadcasts it to the namer port through interface `via`; an
// empty encoding counts as not sent, and Send is not called.
bool SendFlags(DatagramChannel& channel, const RequestEncoder& encode,
               uint8_t flags, unsigned via) {
    const Bytes bytes = encode(flags);
    return !bytes.empty() &&
           channel.Send(bytes, Endpoint{LimitedBroadcast, NamerPort}, via);
}

}  // namespace

bool SendToEveryInterface(DatagramChannel& channel,
                          const RequestEncoder& encode, ReplyMode mode) {
    // Both sets both of these; Direct sets only the first, Broadcast only the second.
    const bool direct = mode != ReplyMode::Broadcast;
    const bool broadcast = mode != ReplyMode::Direct;
    bool any = false;
    bool selected = false;
    for (const LocalInterface& local : channel.Interfaces()) {
        if (!local.selected) continue;
        selected = true;
        // An interface with no subnet has no IPv4 address to take a direct answer, so even in
        // Direct mode it gets the broadcast-reply request below.
        const bool addressed = !local.subnets.empty();
        if (direct && addressed)
            any = SendFlags(channel, encode, 0, local.index) || any;
        if (broadcast || !addressed)
            any = SendFlags(channel, encode, FlagBroadcastReply, local.index) ||
                  any;
    }
    // The routing table (AnyInterface) is used only when no interface is selected, not when every
    // selected one failed.
    if (selected) return any;
    if (direct) any = SendFlags(channel, encode, 0, AnyInterface) || any;
    if (broadcast)
        any =
            SendFlags(channel, encode, FlagBroadcastReply, AnyInterface) || any;
    return any;
}

}  // namespace peer
