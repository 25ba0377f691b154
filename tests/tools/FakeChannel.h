// FakeChannel: a scripted stand-in for the tool's UDP sockets.  Sends are
// recorded and handed to an optional responder, which may queue answers;
// Receive hands out queued datagrams and reports the deadline at once when
// none is left, so tests never wait.  Without interfaces it behaves like a
// host whose broadcasts follow the routing table.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/namer/peer/DatagramChannel.h"

namespace peertest {

using peer::Bytes;
using peer::Endpoint;

class FakeChannel : public peer::DatagramChannel {
public:
    using Responder = std::function<void(const Bytes& request, Endpoint to,
                                         FakeChannel& channel)>;

    std::vector<std::pair<Bytes, Endpoint>> sent;
    std::vector<unsigned> sentVia;  // the interface of each entry of `sent`
    Responder responder;
    bool acceptSends = true;
    std::vector<peer::LocalInterface> interfaces;
    bool hearsProtocolPort = false;
    std::optional<uint64_t> dropped;
    // Receive meets its deadline before reading anything, as for a tool
    // that a busy host runs too late; queued datagrams still wait.
    bool readsLate = false;
    // What ARP probes hear: the hardware addresses answering per address;
    // `probeFailure` set: no probe can run, for that reason.
    std::map<uint32_t, std::vector<uint64_t>> arpHolders;
    std::optional<std::string> probeFailure;
    std::vector<peer::ProbeTarget> probed;

    // Queues a datagram; `arrivedOn` and `toProtocolPort` say where it came.
    void Deliver(Bytes bytes, Endpoint from,
                 unsigned arrivedOn = peer::AnyInterface,
                 bool toProtocolPort = false) {
        peer::Datagram datagram;
        datagram.bytes = std::move(bytes);
        datagram.from = from;
        datagram.arrivedOn = arrivedOn;
        datagram.toProtocolPort = toProtocolPort;
        inbox_.push_back(std::move(datagram));
    }

    bool Send(const Bytes& bytes, Endpoint to, unsigned via) override {
        if (!acceptSends) return false;
        sent.emplace_back(bytes, to);
        sentVia.push_back(via);
        if (responder) responder(bytes, to, *this);
        return true;
    }

    bool Receive(peer::Datagram& out, peer::Clock::time_point) override {
        return !readsLate && ReceiveWaiting(out);
    }

    bool ReceiveWaiting(peer::Datagram& out) override {
        if (inbox_.empty()) return false;
        out = std::move(inbox_.front());
        out.received = peer::Clock::now();
        inbox_.pop_front();
        return true;
    }

    const std::vector<peer::LocalInterface>& Interfaces() const override {
        return interfaces;
    }
    bool HearsProtocolPort() const override { return hearsProtocolPort; }
    std::optional<uint64_t> DroppedDatagrams() const override {
        return dropped;
    }
    std::vector<peer::ProbeResult> ProbeAddresses(
        const std::vector<peer::ProbeTarget>& targets) override {
        std::vector<peer::ProbeResult> results;
        for (const peer::ProbeTarget& target : targets) {
            probed.push_back(target);
            peer::ProbeResult result;
            result.probed = !probeFailure;
            result.why = probeFailure.value_or("");
            if (!probeFailure && arpHolders.count(target.address))
                result.answeredBy = arpHolders.at(target.address);
            results.push_back(result);
        }
        return results;
    }

private:
    std::deque<peer::Datagram> inbox_;
};

}  // namespace peertest
