// LoadRun: a steady load of pings against one device, optionally beside a
// flood of discovery queries, and what came of it.
//
// Matching.  A ping's answer carries nothing that tells one ping from
// another (command 0, flag 0x80 and the device's record 33), so every
// outstanding ping has a socket of its own: pool socket k (k < window)
// never has more than one ping in flight, and the device answers to the
// sender's port, so an answer on socket k belongs to socket k's ping.  When
// a ping times out, socket k gets a fresh port before the next ping leaves,
// so a late answer to the old ping can never be taken for the new one.
//
// Echo mode measures a plain UDP echo server with the same bytes: the
// answer is then the request itself, returned unchanged.
//
// Time line: pings start at once and keep `window` in flight; those sent
// during the warm-up are answered but not counted (the device may be in
// its idle pause when the first one arrives).  After the warm-up, pings are
// sent for `duration`; then the run waits for the pings still in flight,
// each up to `timeout`, and ends.  Every loop is bounded by these times.
//
// Wake-ups: a device's receive loop pauses (500 ms) once it has waited
// 10 ms without a datagram, so a generator that was itself held up for
// that long (a busy machine) finds its next pings waiting out the pause.
// A ping sent after the generator sent nothing to the target for
// `quietGap` (pings and queries alike) opens a wake-up burst, which ends
// with the first answer to a ping sent since the last such gap; the pings
// of the burst count as sent, answered or lost, but give no latency
// sample, so the percentiles describe the device awake.  The first pings
// of a run form a burst too.  A gap the device did not notice costs a few
// samples of an ordinary round trip.  The longest round trip of a burst
// ping is kept apart: a value near the pause says the device did pause.
// The time of a burst, from the last send before its gap to the answer
// that ends it, is summed: the rate "awake" leaves it out, and with it the
// pause that the gap cost, so that it describes how fast the device
// answers rather than how often the generator was held up.
//
// Query flood: `queriesPerSecond` queries (command 2, no filter records)
// from the pool sockets after the ping sockets, one socket after another,
// from the start until the sending ends.  The device answers some of them
// with hellos, which are counted.
#ifndef TOOLS_NAMER_LOAD_LOADRUN_H
#define TOOLS_NAMER_LOAD_LOADRUN_H

#include <chrono>
#include <cstdint>
#include <vector>

#include "tools/namer/load/DatagramPool.h"

namespace peer {

struct LoadPlan {
    uint64_t mac = 0;
    Endpoint target;
    bool echo = false;
    size_t window = 1;  // pool sockets 0 .. window - 1
    Clock::duration warmup{};
    Clock::duration duration{};
    Clock::duration timeout = std::chrono::seconds(1);
    double queriesPerSecond = 0;  // 0: no flood
    size_t queryPorts = 0;  // pool sockets window .. window + queryPorts - 1
    // Below the device's 10 ms quiet spell, by a margin for the way there.
    Clock::duration quietGap = std::chrono::milliseconds(5);
};

// Counts cover the pings sent after the warm-up only.
struct LoadResult {
    uint64_t sent = 0;
    uint64_t answered = 0;
    uint64_t lost = 0;  // no answer within the timeout (failed sends included)
    uint64_t sendFailures = 0;  // of all pings, warm-up included
    uint64_t unmatched =
        0;  // datagrams on ping sockets that answered no ping in flight
    // From the first counted ping's send to the last counted answer.
    Clock::duration span{};
    std::vector<Clock::duration>
        latencies;                 // one per counted answer, wake-ups aside
    uint64_t wakeUpPings = 0;      // counted answers of wake-up bursts
    Clock::duration wakeUpMax{};   // their longest round trip
    Clock::duration wakeUpTime{};  // time of the span spent in wake-up bursts
    uint64_t queriesSent = 0;
    uint64_t hellosReceived = 0;
    bool poolFailed = false;  // the sockets failed; the counts stop there

    double ResponsesPerSecond() const;
    // The answers outside wake-up bursts per second of the span outside them.
    double AwakeResponsesPerSecond() const;
    double LossPercent() const;
};

// Runs the plan on `pool`, which holds window + queryPorts sockets.
LoadResult RunLoad(DatagramPool& pool, const LoadPlan& plan);

}  // namespace peer

#endif
