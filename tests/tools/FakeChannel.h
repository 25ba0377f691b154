// FakeChannel: a scripted stand-in for the tool's UDP socket.  Sends are
// recorded and handed to an optional responder, which may queue answers;
// Receive hands out queued datagrams and reports the deadline at once when
// none is left, so tests never wait.
#pragma once

#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "tools/namer/DatagramChannel.h"

namespace peertest {

using peer::Bytes;
using peer::Endpoint;

class FakeChannel : public peer::DatagramChannel {
public:
    using Responder = std::function<void(const Bytes& request, Endpoint to, FakeChannel& channel)>;

    std::vector<std::pair<Bytes, Endpoint>> sent;
    Responder responder;
    bool acceptSends = true;

    void Deliver(Bytes bytes, Endpoint from) {
        peer::Datagram datagram;
        datagram.bytes = std::move(bytes);
        datagram.from = from;
        inbox_.push_back(std::move(datagram));
    }

    bool Send(const Bytes& bytes, Endpoint to) override {
        if (!acceptSends) return false;
        sent.emplace_back(bytes, to);
        if (responder) responder(bytes, to, *this);
        return true;
    }

    bool Receive(peer::Datagram& out, peer::Clock::time_point) override {
        if (inbox_.empty()) return false;
        out = std::move(inbox_.front());
        out.received = peer::Clock::now();
        inbox_.pop_front();
        return true;
    }

private:
    std::deque<peer::Datagram> inbox_;
};

}  // namespace peertest
