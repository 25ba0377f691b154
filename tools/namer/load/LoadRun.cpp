// LoadRun: the single-threaded loop of the load generator.
//
// Cost per answered ping: one receive, one byte comparison (a decode for a
// device's first answer and any that differ from it), one send, and 8 bytes
// for its latency sample.  Time-outs are found through a queue of pings in
// send order, so no step scans the window.
#include "tools/namer/load/LoadRun.h"

#include <algorithm>
#include <deque>

#include "namer/wire/Protocol.h"
#include "tools/namer/peer/Discovery.h"
#include "tools/namer/peer/Exchange.h"

namespace peer {

namespace {

// The generator never lets its query schedule fall further behind than
// this: after a stall it skips ahead instead of sending the missed queries
// in one burst.  10 ms at 5000 queries per second are 50 queries, a fifth
// of what a socket's default receive buffer holds of them on Linux, so a
// stall of the generator does not make the device drop datagrams.
constexpr auto MaxQueryLag = std::chrono::milliseconds(10);

struct PingSlot {
    bool inFlight = false;
    bool counted = false;  // sent after the warm-up
    bool wakeUp = false;   // sent during a wake-up burst
    uint64_t sequence = 0;
    Clock::time_point sentAt;
};

// One ping in flight, in send order; stale once its slot moved on.
struct Deadline {
    size_t slot;
    uint64_t sequence;
    Clock::time_point expires;
};

class LoadLoop {
public:
    LoadLoop(DatagramPool& pool, const LoadPlan& plan)
        : pool_(pool), plan_(plan), slots_(plan.window) {
        request_.command = Command::Ping;
        request_.mac = plan.mac;
        ping_ = EncodeAddressedRequest(request_);
        size_t listed = 0;
        query_ = EncodeQuery({}, {}, listed);
        if (plan.queriesPerSecond > 0)
            queryInterval_ = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(1.0 / plan.queriesPerSecond));
    }

    LoadResult Run() {
        const Clock::time_point start = Clock::now();
        countFrom_ = start + plan_.warmup;
        sendUntil_ = countFrom_ + plan_.duration;
        nextQuery_ = start;
        lastSend_ = start - plan_.quietGap;  // the device was quiet before
        for (size_t slot = 0; slot < slots_.size(); ++slot)
            SendPing(slot, start);
        Datagram datagram;
        for (;;) {
            const Clock::time_point now = Clock::now();
            if (!ExpirePings(now)) break;
            SendDueQueries(now);
            if (now >= sendUntil_ && inFlight_ == 0) break;
            size_t socket = 0;
            const PoolWait wait =
                pool_.Receive(socket, datagram, NextWake(now));
            if (wait == PoolWait::Failed) {
                result_.poolFailed = true;
                break;
            }
            if (wait == PoolWait::Datagram) Handle(socket, datagram);
        }
        if (result_.answered > 0) result_.span = lastAnswer_ - firstCounted_;
        return std::move(result_);
    }

private:
    bool Flooding() const {
        return queryInterval_ > Clock::duration::zero() && plan_.queryPorts > 0;
    }

    void SendPing(size_t slot, Clock::time_point now) {
        PingSlot& ping = slots_[slot];
        ping.inFlight = true;
        ping.counted = now >= countFrom_;
        ping.sequence = ++sequence_;
        ping.sentAt = now;
        ++inFlight_;
        if (ping.counted) {
            if (result_.sent++ == 0) firstCounted_ = now;
        }
        // A refused send is left to time out, like a ping lost on the way.
        if (!pool_.Send(slot, ping_, plan_.target)) ++result_.sendFailures;
        NoteSend(now, ping.sequence);
        ping.wakeUp = wakingUp_;
        deadlines_.push_back(
            Deadline{slot, ping.sequence, now + plan_.timeout});
    }

    // Gives up on the pings whose time is over; false when the pool failed.
    // Entries of answered pings leave the queue as they reach its front, so
    // it holds little more than the window.
    bool ExpirePings(Clock::time_point now) {
        while (!deadlines_.empty()) {
            const Deadline due = deadlines_.front();
            PingSlot& ping = slots_[due.slot];
            const bool answered =
                !ping.inFlight || ping.sequence != due.sequence;
            if (!answered && due.expires > now) break;
            deadlines_.pop_front();
            if (answered) continue;
            ping.inFlight = false;
            --inFlight_;
            if (ping.counted) ++result_.lost;
            if (!pool_.Renew(due.slot)) {
                result_.poolFailed = true;
                return false;
            }
            if (now < sendUntil_) SendPing(due.slot, now);
        }
        return true;
    }

    void SendDueQueries(Clock::time_point now) {
        if (!Flooding()) return;
        if (now - nextQuery_ > MaxQueryLag) nextQuery_ = now;
        while (nextQuery_ <= now && nextQuery_ < sendUntil_) {
            const size_t socket =
                plan_.window + queryCount_++ % plan_.queryPorts;
            if (pool_.Send(socket, query_, plan_.target)) ++result_.queriesSent;
            NoteSend(now, sequence_ + 1);
            nextQuery_ += queryInterval_;
        }
    }

    // Notes a datagram just sent to the target, which began to leave at
    // `began`.  A quiet gap before it opens a wake-up burst at ping
    // `firstPing` (this one, or the next to leave after a query), or moves
    // an open burst's start there: only an answer to a ping sent after the
    // last gap shows the device awake.  The gap runs from the moment the
    // last send began to the moment this one ended, so a stall anywhere
    // between them counts.
    void NoteSend(Clock::time_point began, uint64_t firstPing) {
        if (Clock::now() - lastSend_ >= plan_.quietGap) {
            // The gap may have begun inside the last burst: as a pause
            // holds every ping in flight, the sends that resume after it
            // find a gap of its length.  Bursts do not overlap.
            if (!wakingUp_) burstFrom_ = std::max(lastSend_, lastBurstEnd_);
            wakingUp_ = true;
            wakeUpFrom_ = firstPing;
        }
        lastSend_ = began;
    }

    // Adds the part of the burst that lies in the counted span.
    void EndWakeUp(Clock::time_point end) {
        wakingUp_ = false;
        lastBurstEnd_ = end;
        if (result_.sent == 0) return;  // nothing counted yet
        const Clock::time_point from = std::max(burstFrom_, firstCounted_);
        if (end > from) result_.wakeUpTime += end - from;
    }

    Clock::time_point NextWake(Clock::time_point now) const {
        Clock::time_point wake = deadlines_.empty()
                                     ? now + plan_.timeout
                                     : deadlines_.front().expires;
        if (Flooding() && nextQuery_ < sendUntil_)
            wake = std::min(wake, nextQuery_);
        return wake;
    }

    // A device answers every ping with the same bytes, so once one answer
    // has been decoded and matched, the next are compared with it: checking
    // a device's answer then costs the generator what checking an echo
    // does, and the two rates are not told apart by the generator's own
    // work.  Other bytes are decoded as before.
    bool IsAnswer(const Datagram& datagram) {
        if (plan_.echo) return datagram.bytes == ping_;
        if (!knownAnswer_.empty() && datagram.bytes == knownAnswer_)
            return true;
        const std::optional<Message> message =
            DecodeMessage(datagram.bytes.data(), datagram.bytes.size());
        if (!message || !AnswersRequest(*message, request_)) return false;
        knownAnswer_ = datagram.bytes;
        return true;
    }

    static bool IsHello(const Datagram& datagram) {
        const std::optional<Message> message =
            DecodeMessage(datagram.bytes.data(), datagram.bytes.size());
        return message && !message->IsResponse() &&
               message->command == Command::Hello;
    }

    void Handle(size_t socket, const Datagram& datagram) {
        if (socket >= slots_.size()) {
            if (IsHello(datagram)) ++result_.hellosReceived;
            return;
        }
        PingSlot& ping = slots_[socket];
        if (!ping.inFlight || !IsAnswer(datagram)) {
            ++result_.unmatched;
            return;
        }
        ping.inFlight = false;
        --inFlight_;
        if (wakingUp_ && ping.sequence >= wakeUpFrom_)
            EndWakeUp(datagram.received);
        if (ping.counted) {
            ++result_.answered;
            const Clock::duration latency = datagram.received - ping.sentAt;
            if (ping.wakeUp) {
                ++result_.wakeUpPings;
                result_.wakeUpMax = std::max(result_.wakeUpMax, latency);
            } else {
                result_.latencies.push_back(latency);
            }
            lastAnswer_ = datagram.received;
        }
        const Clock::time_point now = Clock::now();
        if (now < sendUntil_) SendPing(socket, now);
    }

    DatagramPool& pool_;
    const LoadPlan& plan_;
    AddressedRequest request_;
    Bytes ping_;
    Bytes knownAnswer_;  // the device's answer, once one was decoded
    Bytes query_;
    Clock::duration queryInterval_{};
    std::vector<PingSlot> slots_;
    std::deque<Deadline> deadlines_;
    size_t inFlight_ = 0;
    uint64_t sequence_ = 0;
    uint64_t queryCount_ = 0;  // queries so far, to pick the next port
    bool wakingUp_ = false;
    uint64_t wakeUpFrom_ = 0;      // sequence of the burst's first ping
    Clock::time_point burstFrom_;  // the last send before the burst's first gap
    Clock::time_point lastBurstEnd_;  // the answer that ended the last burst
    Clock::time_point countFrom_, sendUntil_, nextQuery_, firstCounted_,
        lastAnswer_, lastSend_;
    LoadResult result_;
};

}  // namespace

double LoadResult::ResponsesPerSecond() const {
    const double seconds = std::chrono::duration<double>(span).count();
    return seconds > 0 ? static_cast<double>(answered) / seconds : 0.0;
}

double LoadResult::AwakeResponsesPerSecond() const {
    const double seconds =
        std::chrono::duration<double>(span - wakeUpTime).count();
    return seconds > 0 ? static_cast<double>(answered - wakeUpPings) / seconds
                       : 0.0;
}

double LoadResult::LossPercent() const {
    return sent > 0
               ? 100.0 * static_cast<double>(lost) / static_cast<double>(sent)
               : 0.0;
}

LoadResult RunLoad(DatagramPool& pool, const LoadPlan& plan) {
    return LoadLoop(pool, plan).Run();
}

}  // namespace peer
