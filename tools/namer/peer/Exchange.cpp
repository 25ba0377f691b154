// Exchange: request, retry and answer matching for addressed commands.
#include "tools/namer/peer/Exchange.h"

#include "namer/wire/Protocol.h"
#include "tools/namer/peer/Broadcast.h"
#include "tools/namer/peer/RecordValues.h"

namespace peer {

namespace {

// Only the limited broadcast with no chosen interface fans out over the interfaces. Every other
// route, including a broadcast through a named interface, sends one datagram to NamerPort.
bool SendAlong(DatagramChannel& channel, const AddressedRequest& request,
               const Route& route, bool broadcastReply) {
    const RequestEncoder encode = [&](uint8_t flags) {
        return EncodeAddressedRequest(request, flags);
    };
    if (route.target.address == LimitedBroadcast && route.via == AnyInterface)
        return SendToEveryInterface(
            channel, encode,
            broadcastReply ? ReplyMode::Broadcast : ReplyMode::Direct);
    const Bytes packet = encode(broadcastReply ? FlagBroadcastReply : 0);
    return !packet.empty() &&
           channel.Send(packet, Endpoint{route.target.address, NamerPort},
                        route.via);
}

}  // namespace

bool SendRequest(DatagramChannel& channel, const AddressedRequest& request,
                 const Route& route) {
    // A broadcast reply is requested only when the channel can hear port 1069, where that reply
    // would arrive.
    return SendAlong(channel, request, route,
                     channel.HearsProtocolPort() && route.broadcastReply);
}

Bytes EncodeAddressedRequest(const AddressedRequest& request, uint8_t flags) {
    std::vector<WireRecord> records;
    records.reserve(request.records.size() + 1);
    // The HardwareAddress record goes first, ahead of the request's own records, so the device can
    // see whether it is addressed.
    records.push_back(
        WireRecord{Record::HardwareAddress, EncodeHwAddress(request.mac)});
    records.insert(records.end(), request.records.begin(),
                   request.records.end());
    return EncodeRequest(
        request.command,
        static_cast<uint8_t>(flags |
                             (request.supportQuery ? FlagSupportQuery : 0)),
        records);
}

bool AnswersRequest(const Message& message, const AddressedRequest& request) {
    if (!message.IsResponse() || message.command != request.command)
        return false;
    // The support-query flag must agree in both directions: an answer carrying it does not match a
    // plain request, and a plain answer does not match a support-query request.
    if (((message.flags & FlagSupportQuery) != 0) != request.supportQuery)
        return false;
    // Any HardwareAddress record equal to the MAC is enough, not only the first.
    for (const WireRecord& record : message.records) {
        if (record.type != Record::HardwareAddress) continue;
        if (DecodeHwAddress(record.value) == request.mac) return true;
    }
    return false;
}

std::optional<Reply> Exchange(DatagramChannel& channel,
                              const AddressedRequest& request,
                              const ExchangeOptions& options) {
    const Route& route = options.route;
    // Makes retries + 1 attempts: retries = 2 gives three sends.
    for (int attempt = 0; attempt <= options.retries; ++attempt) {
        // With escalate, the first attempt follows route.broadcastReply and later attempts ask for
        // broadcast replies, but only on a channel that hears port 1069.
        const bool broadcastReply =
            channel.HearsProtocolPort() &&
            (route.broadcastReply || (route.escalate && attempt > 0));
        const Clock::time_point sent = Clock::now();
        if (!SendAlong(channel, request, route, broadcastReply))
            return std::nullopt;
        // The deadline is counted from the moment of sending, so the time spent encoding is not
        // added to the wait.
        const Clock::time_point deadline = sent + options.timeout;
        Datagram datagram;
        while (channel.Receive(datagram, deadline)) {
            std::optional<Message> message =
                DecodeMessage(datagram.bytes.data(), datagram.bytes.size());
            // A datagram that does not answer this request is skipped, and the wait goes on until
            // the deadline.
            if (!message || !AnswersRequest(*message, request)) continue;
            // The round-trip time is the arrival time minus the send time of the attempt that got
            // the answer.
            return Reply{std::move(*message), datagram.from, datagram.arrivedOn,
                         datagram.toProtocolPort, datagram.received - sent};
        }
    }
    // Reached only when every attempt ran out of time; a failed send returns earlier.
    return std::nullopt;
}

}  // namespace peer
