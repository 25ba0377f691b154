// FakeDevicePool: a DatagramPool with a device behind it that answers each
// ping after a fixed latency, in real time, so the load loop runs as it
// does against the network.  Every answer is addressed to the socket and
// port generation that sent the request: once a socket is renewed, answers
// still on their way to its old port are discarded, as the kernel would.
//
// It can also pause like a device's receive loop (after a quiet spell it
// answers nothing for a while), and stall the generator once, as a busy
// machine does.
//
// It also watches the generator: pings sent on a socket whose previous
// ping is still unanswered, which sockets carried pings and queries.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "namer/wire/Protocol.h"
#include "tools/namer/load/DatagramPool.h"
#include "tools/namer/peer/Message.h"
#include "tools/namer/peer/RecordValues.h"

namespace perftest {

using peer::Bytes;
using peer::Clock;
using peer::Datagram;
using peer::Endpoint;
using peer::PoolWait;

enum class Answer {
    Device,       // a ping response with the device's record 33
    OtherDevice,  // a ping response naming another hardware address
    Reflect,      // the request's own bytes, as an echo server does
    None          // silence
};

constexpr uint64_t FakeMac = 0x027700000001ull;

class FakeDevicePool : public peer::DatagramPool {
public:
    FakeDevicePool(size_t sockets, Answer answer, Clock::duration latency)
        : answer_(answer),
          latency_(latency),
          generation_(sockets, 0),
          busy_(sockets, false) {}

    // Pings, numbered from 1 in send order, that get no timely answer; with
    // `lateBy` set, they are answered that long after they were sent.
    std::function<bool(uint64_t ping)> drop;
    Clock::duration lateBy{};
    bool refuseSends = false;
    bool failReceive = false;
    bool answerQueries = true;  // each query gets a hello after `latency`
    // Pings after the first `changeAfter` (when set) get `laterAnswer`.
    uint64_t changeAfter = 0;
    Answer laterAnswer = Answer::None;
    // With `idlePause` set, a datagram that comes `quietSpell` or more after
    // the one before (or after the last pause) finds the device pausing
    // until `idlePause` after the quiet spell ended, and so does everything
    // that comes meanwhile.
    Clock::duration idlePause{};
    Clock::duration quietSpell = std::chrono::milliseconds(10);
    // The first Receive at or after `stallAt` (when set) first sleeps `stall`.
    Clock::time_point stallAt{};
    Clock::duration stall{};

    // What the generator did.
    uint64_t pingsSent = 0;
    uint64_t pingsOnBusySocket = 0;
    uint64_t renewals = 0;
    uint64_t lateAnswersDelivered = 0;  // late answers that reached a live port
    std::set<size_t> pingSockets;
    std::set<uint16_t> targetPorts;
    std::map<size_t, uint64_t> queriesBySocket;
    uint64_t malformedQueries = 0;

    size_t Size() const override { return generation_.size(); }

    bool Send(size_t socket, const Bytes& bytes, Endpoint to) override {
        if (refuseSends) return false;
        const Clock::time_point due = Arrive() + latency_;
        targetPorts.insert(to.port);
        const std::optional<peer::Message> message =
            peer::DecodeMessage(bytes.data(), bytes.size());
        if (message && message->command == Command::Query) {
            ++queriesBySocket[socket];
            if (!message->records.empty()) ++malformedQueries;
            if (answerQueries) Schedule(socket, due, Hello());
            return true;
        }
        ++pingsSent;
        pingSockets.insert(socket);
        if (busy_[socket]) ++pingsOnBusySocket;
        busy_[socket] = true;
        const bool dropped = drop && drop(pingsSent);
        if (dropped && lateBy == Clock::duration::zero()) return true;
        const Bytes reply = AnswerTo(bytes);
        if (!reply.empty())
            Schedule(socket, dropped ? Clock::now() + lateBy : due, reply,
                     dropped);
        return true;
    }

    PoolWait Receive(size_t& socket, Datagram& out,
                     Clock::time_point deadline) override {
        if (failReceive) return PoolWait::Failed;
        if (stallAt != Clock::time_point{} && Clock::now() >= stallAt) {
            stallAt = Clock::time_point{};
            std::this_thread::sleep_for(stall);
        }
        for (;;) {
            auto next =
                std::min_element(queue_.begin(), queue_.end(),
                                 [](const Pending& a, const Pending& b) {
                                     return a.due < b.due;
                                 });
            if (next == queue_.end() || next->due > deadline) {
                std::this_thread::sleep_until(deadline);
                return PoolWait::Deadline;
            }
            const Pending pending = *next;
            queue_.erase(next);
            if (pending.generation != generation_[pending.socket])
                continue;  // its port is closed
            std::this_thread::sleep_until(pending.due);
            busy_[pending.socket] = false;
            if (pending.late) ++lateAnswersDelivered;
            socket = pending.socket;
            out.bytes = pending.bytes;
            out.from = Endpoint{0x0A4D000B, NamerPort};
            out.received = Clock::now();
            return PoolWait::Datagram;
        }
    }

    bool Renew(size_t socket) override {
        ++renewals;
        ++generation_[socket];
        busy_[socket] = false;
        return true;
    }

private:
    // Notes a datagram's arrival; returns when the device can take it up.
    // The quiet spell runs from the last arrival or the end of a pause,
    // whichever came later.
    Clock::time_point Arrive() {
        const Clock::time_point now = Clock::now();
        if (idlePause > Clock::duration::zero() && arrived_ &&
            now >= pausedUntil_ &&
            now - std::max(lastArrival_, pausedUntil_) >= quietSpell)
            pausedUntil_ = lastArrival_ + quietSpell + idlePause;
        arrived_ = true;
        lastArrival_ = now;
        return std::max(now, pausedUntil_);
    }

    struct Pending {
        Clock::time_point due;
        size_t socket;
        uint64_t generation;
        Bytes bytes;
        bool late;
    };

    static Bytes Record33(uint64_t mac) { return peer::EncodeHwAddress(mac); }

    static Bytes Hello() {
        return peer::EncodeRequest(
            Command::Hello, 0,
            {peer::WireRecord{Record::HardwareAddress, Record33(FakeMac)}});
    }

    Bytes AnswerTo(const Bytes& request) const {
        const Answer answer =
            changeAfter != 0 && pingsSent > changeAfter ? laterAnswer : answer_;
        switch (answer) {
        case Answer::Device:
        case Answer::OtherDevice: {
            const uint64_t mac =
                answer == Answer::Device ? FakeMac : FakeMac + 1;
            return peer::EncodeRequest(
                Command::Ping, FlagResponse,
                {peer::WireRecord{Record::HardwareAddress, Record33(mac)}});
        }
        case Answer::Reflect:
            return request;
        case Answer::None:
            break;
        }
        return {};
    }

    void Schedule(size_t socket, Clock::time_point due, Bytes bytes,
                  bool late = false) {
        queue_.push_back(
            Pending{due, socket, generation_[socket], std::move(bytes), late});
    }

    Answer answer_;
    Clock::duration latency_;
    std::vector<uint64_t> generation_;
    std::vector<bool> busy_;
    std::vector<Pending> queue_;
    bool arrived_ = false;
    Clock::time_point lastArrival_, pausedUntil_;
};

}  // namespace perftest
