// Start/stop soak: a core on the fake transport is built, started, given a
// little work and destroyed, over and over.  Every cycle must open and
// close the transport once and end in bounded time, and the memory in use
// (MemoryInUse.h) must not grow once the first tenth of the cycles, or the
// first hundred, is done.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>

#include <gtest/gtest.h>

#include "namer/wire/Protocol.h"
#include "tests/soak/MemoryInUse.h"
#include "tests/soak/SoakSettings.h"
#include "tests/soak/Watchdog.h"
#include "tests/support/CoreHarness.h"
#include "tests/support/Datagram.h"

namespace {

using testwire::Datagram;
using testwire::Mac;

const uint32_t Peer = 0xC0A80132;  // 192.168.1.50, on interface 0
const uint16_t PeerPort = 5000;
const std::chrono::seconds Patience(20);  // a loaded machine under TSan

bool IsPingAnswer(const SentDatagram& d) {
    return d.address == Peer && d.bytes.size() > 6 &&
           d.bytes[5] == FlagResponse && d.bytes[6] == Command::Ping;
}

// What a cycle does between start and stop, in turn.
enum CycleWork { StopAtOnce, AnswerPing, LeaveQueryPending, CycleWorkCount };

TEST(StartStopSoak, EveryCycleEndsAndMemoryStaysFlat) {
    const long cycles = soak::Cycles();
    const long baselineCycle =
        std::min(std::max(cycles / 10, 100L), cycles / 2);
    soak::Watchdog dog("start/stop cycles", std::chrono::seconds(30));
    int64_t baseline = soak::MemoryInUse();

    for (long i = 0; i < cycles; ++i) {
        CoreHarness h;
        h.Build();
        ASSERT_EQ(h.core->Start(), 1);
        switch (i % CycleWorkCount) {
        case AnswerPing:
            h.transport.Inject(
                Datagram(Command::Ping, 0,
                         {{Record::HardwareAddress, Mac(h.Mac())}}),
                Peer, PeerPort);
            ASSERT_EQ(h.transport.WaitForSent(1, Patience, IsPingAnswer).size(),
                      1u)
                << "cycle " << i;
            break;
        case LeaveQueryPending:
            h.transport.Inject(Datagram(Command::Query, 0, {}), Peer, PeerPort);
            break;
        default:
            break;
        }
        h.core.reset();
        ASSERT_EQ(h.transport.Opens(), 1) << "cycle " << i;
        ASSERT_EQ(h.transport.Closes(), 1) << "cycle " << i;
        dog.Kick();
        if (i + 1 == baselineCycle) baseline = soak::MemoryInUse();
    }

    const int64_t growth = soak::MemoryInUse() - baseline;
    EXPECT_LT(growth, soak::MiB)
        << soak::MemoryMeasure() << " grew by " << growth
        << " bytes over cycles " << baselineCycle << " to " << cycles;
    std::printf(
        "soak: %ld start/stop cycles; %s grew by %lld bytes after cycle %ld\n",
        cycles, soak::MemoryMeasure(), static_cast<long long>(growth),
        baselineCycle);
}

}  // namespace
