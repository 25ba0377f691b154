// Ping: the pings and their answers.
#include "tools/namer/peer/Ping.h"

#include <thread>

namespace peer {

std::vector<PingReply> Ping(
    DatagramChannel& channel, const PingRequest& request,
    const std::function<void(const PingReply&)>& onReply, const Notes& notes) {
    AddressedRequest ping;
    ping.command = Command::Ping;
    std::vector<PingReply> replies;
    for (int seq = 1; seq <= request.count; ++seq) {
        // No pause comes before the first ping: a count of 3 sleeps twice, once between pings 1
        // and 2 and once between 2 and 3.
        if (seq > 1) std::this_thread::sleep_for(request.interval);
        const std::optional<Reply> reply =
            AskDevice(channel, request.device, ping, notes);
        // A ping left unanswered after the retries adds no reply, so `seq` keeps each ping's own
        // number and the returned list may skip one.
        if (!reply) continue;
        replies.push_back(PingReply{seq, reply->from, reply->roundTrip,
                                    reply->message.status});
        if (onReply) onReply(replies.back());
    }
    return replies;
}

}  // namespace peer
