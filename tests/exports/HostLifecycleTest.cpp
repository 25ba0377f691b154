// Start and stop as a host sees them, with the real transport inside a
// private network namespace: a start that finds port 1069 taken reports it
// and runs nothing, and a stop (or a stop and a restart) asked by a host
// callback on the library's receive thread neither hangs nor leaves the
// library running.  A hang would block the test's own clean-up, so a wait
// that runs out ends the process with a message instead.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "tests/dll/UdpPeer.h"
#include "tests/exports/HostRecords.h"
#include "tests/support/Datagram.h"

namespace {

using namespace testwire;
using Clock = std::chrono::steady_clock;

const uint64_t DeviceMac = 0x001122334455ULL;  // HostRecords' device

// Waits up to `limit` for `done`; past it the library is stuck in a call
// that no clean-up could end, so the process ends here.
void WaitOrEnd(const std::atomic<bool>& done, std::chrono::seconds limit,
               const char* what) {
    const Clock::time_point deadline = Clock::now() + limit;
    while (!done && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (done) return;
    std::fprintf(stderr, "%s did not return within %lld s\n", what,
                 static_cast<long long>(limit.count()));
    std::fflush(stderr);
    std::_Exit(1);
}

// Runs `call` on another thread and waits for it as WaitOrEnd does.
template <typename Call>
void ReturnsWithin(Call call, std::chrono::seconds limit, const char* what) {
    std::atomic<bool> done{false};
    std::thread caller([&] {
        call();
        done = true;
    });
    WaitOrEnd(done, limit, what);
    caller.join();
}

TEST(HostLifecycle, StartFailsWhenThePortIsTakenAndNothingRuns) {
    UdpPeer holder(AnyAddress, MainPort);
    ASSERT_EQ(holder.bindError(), 0);
    HostRecords records;
    ASSERT_NE(records.Initialize(), nullptr);

    EXPECT_EQ(ZizOvedi_Start(), 0);
    ReturnsWithin([] { EXPECT_EQ(ZizOvedi_WaitForBootupComplete(), -1); },
                  std::chrono::seconds(2),
                  "the boot-up wait after a failed start");
    UdpPeer second(AnyAddress, SecondPort);
    EXPECT_EQ(second.bindError(), 0) << "port 51069 is left free";

    // A device that ran anyway would broadcast its probe to port 1069
    // within half a second, from whatever port the system gave it.
    Bytes datagram;
    uint32_t from = 0;
    uint16_t port = 0;
    EXPECT_FALSE(holder.Receive(datagram, from, port, 1000));
    ReturnsWithin([] { ZizOvedi_Stop(); }, std::chrono::seconds(5),
                  "ZizOvedi_Stop");
}

// What the host's command callback does when asked for its status.
enum class CallbackAction { Stop, StopAndRestart };

std::atomic<CallbackAction> action{CallbackAction::Stop};
std::atomic<bool> callbackReturned{false};
std::atomic<int32_t> restartResult{-2};
HostRecords* hostRecords = nullptr;

int32_t ZIZOVEDI_CALL StopFromCallback(int32_t code) {
    if (code == 1100) {
        ZizOvedi_Stop();
        if (action == CallbackAction::StopAndRestart) {
            hostRecords->Initialize(StopFromCallback);
            restartResult = ZizOvedi_Start();
        }
        callbackReturned = true;
    }
    return 0;
}

struct StopCase {
    const char* name;
    CallbackAction action;
};
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StopFromCallbackTest : public ::testing::TestWithParam<StopCase> {
protected:
    void SetUp() override {
        hostRecords = &records;
        action = GetParam().action;
        callbackReturned = false;
        restartResult = -2;
        ASSERT_NE(records.Initialize(StopFromCallback), nullptr);
        ASSERT_EQ(ZizOvedi_Start(), 1);
        ASSERT_EQ(peer.bindError(), 0);
    }
    void TearDown() override {
        ReturnsWithin([] { ZizOvedi_Stop(); }, std::chrono::seconds(10),
                      "ZizOvedi_Stop from the host's thread");
        hostRecords = nullptr;
    }

    // The first answer to `command` within `timeoutMs`, or nothing.
    Bytes Ask(uint32_t command, int timeoutMs = 3000) {
        peer.SendTo(Datagram(command, 0, {{33, Mac(DeviceMac)}}), MainPort,
                    TestAddress);
        const Clock::time_point deadline =
            Clock::now() + std::chrono::milliseconds(timeoutMs);
        Bytes answer;
        uint32_t from = 0;
        uint16_t port = 0;
        while (Clock::now() < deadline)
            if (peer.Receive(answer, from, port, 100) && answer.size() > 6 &&
                answer[5] == 0x80 && answer[6] == command)
                return answer;
        return {};
    }

    HostRecords records;
    UdpPeer peer{TestAddress, 40000};
};

TEST_P(StopFromCallbackTest, NeitherHangsNorLeavesTheLibraryRunning) {
    peer.SendTo(Datagram(7, 0, {{33, Mac(DeviceMac)}}), MainPort, TestAddress);
    WaitOrEnd(callbackReturned, std::chrono::seconds(5),
              "ZizOvedi_Stop called from the host's callback");

    if (GetParam().action == CallbackAction::Stop) {
        EXPECT_EQ(ZizOvedi_Start(), 0) << "the library has no core any more";
        UdpPeer taker(AnyAddress, MainPort);
        EXPECT_EQ(taker.bindError(), 0) << "port 1069 was closed by the stop";
        EXPECT_TRUE(Ask(0, 700).empty()) << "a stopped library answers nothing";
    } else {
        EXPECT_EQ(restartResult.load(), 1);
        EXPECT_EQ(Ask(0), Hex("5A594C52 04 80 00 00 08 21 06 001122334455"))
            << "the restarted library answers a ping";
    }
}

INSTANTIATE_TEST_SUITE_P(Actions, StopFromCallbackTest,
                         ::testing::ValuesIn(std::vector<StopCase>{
                             {"Stop", CallbackAction::Stop},
                             {"StopAndRestart",
                              CallbackAction::StopAndRestart}}),
                         [](const ::testing::TestParamInfo<StopCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
