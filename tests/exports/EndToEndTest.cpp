// End to end through the shared library and the real UDP transport, inside
// a private network namespace: a peer socket pings the device, asks for a
// hello and changes its settings, and checks the exact bytes it gets back.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

#include <thread>

#include "namer/wire/Scramble.h"
#include "tests/dll/UdpPeer.h"
#include "tests/exports/HostRecords.h"
#include "tests/support/Datagram.h"

namespace {

using namespace testwire;

// The hardware address that requests name in record 33 and that every answer carries back.
const uint64_t DeviceMac = 0x001122334455ULL;

// Written by RecordApply on the library's thread; the count is atomic so the test can poll it, and
// `applied` is read only after the count turns nonzero.
std::atomic<int> appliedCalls{0};
InterfaceInfo applied;

int32_t ZIZOVEDI_CALL RecordApply(InterfaceInfo* proposed) {
    applied = *proposed;
    ++appliedCalls;
    return 0;
}

// Status 12 for any other pair comes back as the status byte of the refused answer.
int32_t ZIZOVEDI_CALL AcceptAdmin(CredentialBlock* block) {
    return std::string(block->userName) == "admin" &&
                   std::string(block->password) == "secret"
               ? 0
               : 12;
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(records.Initialize(nullptr, AcceptAdmin, RecordApply),
                  nullptr);
        // Added before Start so that the hellos in these tests carry it.
        ZizOvedi_AddServiceRecord("http", 80);
        ASSERT_EQ(ZizOvedi_Start(), 1);
        // Waiting for boot-up lets the device's probes finish before the tests' requests go out.
        ASSERT_EQ(ZizOvedi_WaitForBootupComplete(), 0);
        ASSERT_EQ(peer.bindError(), 0);
    }
    // Stopping after each test lets the next SetUp initialize a fresh core.
    void TearDown() override { ZizOvedi_Stop(); }

    // Sends a request and returns the first answer with the given command
    // and the response flag, skipping the device's own broadcasts.
    Bytes Ask(const Bytes& request, uint32_t command, int timeoutMs = 3000) {
        peer.SendTo(request, MainPort, TestAddress);
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(timeoutMs);
        Bytes answer;
        uint32_t from = 0;
        uint16_t port = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            if (!peer.Receive(answer, from, port, 200)) continue;
            EXPECT_EQ(port, MainPort) << "answers leave from port 1069";
            // Byte 6 is the command, as the layout comment in the ping test shows; the size check
            // keeps that index in range.
            if (answer.size() > 6 && answer[6] == command) return answer;
        }
        // An empty result on timeout makes the byte comparisons fail without hanging.
        return {};
    }

    HostRecords records;
    UdpPeer peer{TestAddress, 40000};
};

TEST_F(EndToEnd, PingIsAnsweredWithTheDeviceAddressRecord) {
    Bytes answer = Ask(Datagram(0, 0, {{33, Mac(DeviceMac)}}), 0);
    // "ZYLR" 04 | flags 80 | cmd 00 | status 00 | length 08 |
    // record 21 (33) len 06: 00 11 22 33 44 55
    EXPECT_EQ(answer, Hex("5A594C52 04 80 00 00 08 21 06 001122334455"));
}

TEST_F(EndToEnd, QueryGetsTheShortHello) {
    Bytes hello = Ask(Datagram(2, 0, {}), 1);
    Bytes expected = Datagram(
        1, 0,
        {
            {33, Mac(DeviceMac)},   // hardware address
            {34, Text("lo0")},      // interface name
            {35, U32(0x0A630001)},  // 10.99.0.1
            {36,
             Hex("00 00FFFFFF 00000000 00000000 00")},  // manual, /24, no gw
            {32, Hex("0507")},                          // type 5, subtype 7
            {37, Text("T37")},
            {40, Text("Device forty")},
            {39, Text("Text 39")},
            {38, Text("T38")},
            {43, Hex("04 68747470 5000")},  // "http" = 80
        });
    EXPECT_EQ(hello, expected);
}

TEST_F(EndToEnd, SettingsCommandReachesTheHostAfterTheCredentialCheck) {
    char user[8], good[8], bad[8];
    // The credentials travel scrambled in record 2, while AcceptAdmin compares plain text, so the
    // accepted case shows the library unscrambles them before calling the host.
    Scramble("admin", 5, user, sizeof user);
    Scramble("secret", 9, good, sizeof good);
    Scramble("wrong", 9, bad, sizeof bad);
    auto request = [&](const char* password) {
        Bytes credentials = Str(user);
        Append(credentials, Str(password));
        return Datagram(4, 0,
                        {{33, Mac(DeviceMac)},
                         {2, credentials},
                         {34, Text("renamed")},
                         {35, U32(0x0A630002)},
                         {36, Hex("00 00FFFFFF 0101630A 00000000 02 6F6B")}});
    };

    Bytes refused = Ask(request(bad), 4);
    ASSERT_GE(refused.size(), 9u);
    // Byte 7 is the status, here AcceptAdmin's 12, and RecordApply was never reached.
    EXPECT_EQ(refused[7], 12) << "the host's status";
    EXPECT_EQ(appliedCalls.load(), 0);

    Bytes accepted = Ask(request(good), 4);
    // The accepted answer echoes command 4 with status 0 and the device address record.
    EXPECT_EQ(accepted, Hex("5A594C52 04 80 04 00 08 21 06 001122334455"));
    // The apply callback may run after the answer leaves, so the test polls for up to 100 × 10 ms.
    for (int i = 0; i < 100 && appliedCalls.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(appliedCalls.load(), 1);
    EXPECT_EQ(applied.address, 0x0A630002u);
    // The settings bytes 00FFFFFF and 0101630A arrive as 0xFFFFFF00 and 0x0A630101, with their
    // byte order reversed.
    EXPECT_EQ(applied.netmask, 0xFFFFFF00u);
    EXPECT_EQ(applied.gateway, 0x0A630101u);
    EXPECT_STREQ(applied.settingsText, "ok");
    EXPECT_STREQ(applied.name, "renamed");
}

}  // namespace
