// Datagrams written to hurt: random bytes, headers cut inside a varint,
// and lengths that run past the end or would wrap a 32-bit position back
// into the datagram, in every walk over peer-written lengths.  Each must
// return promptly, answer as stated, and leave the device answering pings.
// A query's answer is the decision AnswerQuery takes on the parsed records.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "namer/QueryAnswer.h"
#include "namer/wire/Packet.h"
#include "tests/commands/CommandTestSupport.h"

namespace {

using namespace cmdtest;
using testwire::Append;
using testwire::Datagram;
using testwire::Rec;
using testwire::Str;
using testwire::U32;
using testwire::Varint;

const uint32_t OwnIp = 0xC0A80114;  // interface 0
const uint8_t ProbeOff = 0, ProbeOn = 1;

// Runs `work` and aborts the whole binary if it does not return in time:
// a handler caught in an endless walk cannot be stopped any other way.
template <typename Work>
void WithinSeconds(int seconds, const char* what, Work work) {
    auto done = std::async(std::launch::async, work);
    if (done.wait_for(std::chrono::seconds(seconds)) !=
        std::future_status::ready) {
        std::fprintf(stderr, "%s did not return within %d s\n", what, seconds);
        std::abort();
    }
    done.get();
}

// A started core that serves every command; `inBootUp` starts it during its
// boot-up probe.
void StartServingEverything(CoreHarness& h, bool inBootUp) {
    h.Build();
    for (int32_t c : {4, 5, 7, 9, 10, 11}) h.host.support[c] = 0;
    h.host.userSupport[70] = 0;
    ASSERT_TRUE(inBootUp ? h.StartInBootUp() : h.Start());
}

void ExpectStillAnswersPing(CoreHarness& h) {
    h.transport.ClearSent();
    Deliver(h, Datagram(0, 0, {OwnAddress()}));
    const std::vector<Expected> expected = {{EmptyReply(0, 0)}};
    EXPECT_EQ(Render(h.Answers()), Render(expected));
}

class HostileTest : public ::testing::Test {
protected:
    void SetUp() override { StartServingEverything(h, false); }
    CoreHarness h;
};

// Whether a query datagram draws a hello, as the device (HarnessTable, no
// record 34) decides it from the datagram's own records.
size_t HellosPosted(const Bytes& datagram) {
    PacketHeader header;
    if (ReadHeader(datagram.data(), static_cast<uint32_t>(datagram.size()),
                   header) != HeaderOk ||
        header.command != 2)
        return 0;
    const RecordTable table = HarnessTable();
    const RecordList records = ParseRecords(
        datagram.data() + header.payloadOffset, header.payloadLength);
    return AnswerQuery(records, table, OwnIp, header.flags) == QueryUnanswered
               ? 0
               : 1;
}

// A record whose declared length is `length`, followed by `rest`.
Bytes Record(uint8_t type, uint32_t length, const Bytes& rest) {
    Bytes out = {type};
    Append(out, Varint(length));
    Append(out, rest);
    return out;
}

// A datagram around a raw payload, with an exact payload length.
Bytes RawDatagram(uint32_t command, const Bytes& payload) {
    Bytes out = {'Z', 'Y', 'L', 'R', 4, 0};
    Append(out, Varint(command));
    Append(out, Varint(0));
    Append(out, Varint(static_cast<uint32_t>(payload.size())));
    Append(out, payload);
    return out;
}

Bytes OwnAddressBytes() { return Record(33, 6, testwire::Mac(DeviceMac)); }

Bytes Then(Bytes a, const Bytes& b) {
    Append(a, b);
    return a;
}

struct HostileCase {
    const char* name;
    Bytes datagram;
    std::vector<Expected> sent;
    size_t events = 0;  // hellos posted
    uint8_t probe = ProbeOff;
    std::vector<std::pair<int32_t, std::string>> logs = {};
};

const std::pair<int32_t, std::string> Inconsistent = {
    2, "HandlePacket - Inconsistent Packet Length"};

const std::vector<HostileCase> Cases = {
    // ---- header ----
    {"empty_datagram", {}, {}},
    {"endless_varints",
     Hex("5A594C52 04 00 FFFFFFFFFF FFFFFFFFFF FFFFFFFFFF"),
     {},
     0,
     ProbeOff,
     {Inconsistent}},
    {"payload_length_all_ones",
     Hex("5A594C52 04 00 00 00 FFFFFFFF0F 21"),
     {},
     0,
     ProbeOff,
     {Inconsistent}},

    // ---- the record-33 scan: a length near 2^32 ends the walk ----
    // type 05, 5-byte length, then this device's record 33 at position 6
    {"scan_length_wrapping_to_start",
     RawDatagram(0, Then(Record(5, 0xFFFFFFFA, {}), OwnAddressBytes())),
     {}},
    {"scan_length_wrapping_into_length_field",
     RawDatagram(0, Then(Record(5, 0xFFFFFFFB, {}), OwnAddressBytes())),
     {}},
    {"scan_length_all_ones",
     RawDatagram(0, Then(Record(5, 0xFFFFFFFF, {}), OwnAddressBytes())),
     {}},
    {"scan_length_one_past_end",
     RawDatagram(0, Then(Record(5, 9, {}), OwnAddressBytes())),
     {}},
    {"scan_address_record_with_huge_length_still_compared",
     RawDatagram(0, Record(33, 0xFFFFFFFF, testwire::Mac(DeviceMac))),
     {{EmptyReply(0, 0)}}},
    {"scan_address_record_cut_short",
     RawDatagram(0, Hex("21 06 00 11 22 33 44")),
     {}},
    {"scan_type_byte_at_end",
     RawDatagram(0, Then(OwnAddressBytes(), Hex("21"))),
     {{EmptyReply(0, 0)}}},
    {"scan_length_varint_cut",
     RawDatagram(0, Then(OwnAddressBytes(), Hex("21 80 80"))),
     {{EmptyReply(0, 0)}}},

    // ---- record lists: an overlong record is dropped ----
    {"overlong_record_after_address",
     RawDatagram(10,
                 Then(OwnAddressBytes(), Record(37, 0xFFFFFFFF, Hex("54")))),
     {{EmptyReply(10, 9)}}},
    {"wrapping_record_length",
     RawDatagram(10, Then(OwnAddressBytes(), Record(37, 0xFFFFFFF4, {}))),
     {{EmptyReply(10, 9)}}},

    // ---- KnownDevices: an entry whose name runs past the end names no
    //      device and ends the walk ----
    {"known_devices_name_length_all_ones",
     Datagram(2, 0, {{1, Then(U32(OwnIp), Varint(0xFFFFFFFF))}}),
     {},
     1},
    {"known_devices_name_length_wrapping_to_start",
     Datagram(2, 0, {{1, Then(U32(OwnIp + 1), Varint(0xFFFFFFF7))}}),
     {},
     1},
    {"known_devices_name_one_past_end",
     Datagram(2, 0, {{1, Then(U32(OwnIp), Hex("02 41"))}}),
     {},
     1},
    {"known_devices_entry_cut_inside_address",
     Datagram(2, 0, {{1, Hex("14 01 A8")}}),
     {},
     1},
    // a cut length reads as 0: an empty name, which is this device's
    {"known_devices_length_varint_cut_reads_empty_name",
     Datagram(2, 0, {{1, Then(U32(OwnIp), Hex("80 80"))}}),
     {},
     0},
    {"known_devices_valid_entry_after_cut_entry_not_reached",
     Datagram(2, 0,
              {{1, Then(Then(U32(OwnIp + 1), Hex("7F")),
                        Then(U32(OwnIp), Str("")))}}),
     {},
     1},

    // ---- credential strings ----
    {"credentials_user_length_all_ones",
     Datagram(9, 0, {OwnAddress(), {2, Then(Varint(0xFFFFFFFF), Hex("61"))}}),
     {{EmptyReply(9, 0)}}},
    {"credentials_password_length_wrapping",
     Datagram(9, 0, {OwnAddress(), {2, Then(Str("bq"), Varint(0xFFFFFFFD))}}),
     {{EmptyReply(9, 0)}}},
    {"credentials_empty_record",
     Datagram(9, 0, {OwnAddress(), {2, {}}}),
     {{EmptyReply(9, 0)}}},
    {"credentials_with_inner_zero",
     Datagram(9, 0,
              {OwnAddress(), {2, Then(Str(std::string("b\0q", 3)), Str("b"))}}),
     {{EmptyReply(9, 0)}}},

    // ---- settings records shorter than what is read ----
    {"settings_of_length_0_reads_flag_0",
     Datagram(4, 0, {OwnAddress(), {34, {}}, {35, U32(OwnIp)}, {36, {}}}),
     {{EmptyReply(4, 7)}},
     0,
     ProbeOn},
    {"settings_of_length_0_without_address",
     Datagram(4, 0, {OwnAddress(), {34, {}}, {36, {}}}),
     {{EmptyReply(4, 6)}},
     0,
     ProbeOn},
    {"settings_cut_inside_netmask",
     Datagram(5, 0, {OwnAddress(), {35, U32(OwnIp)}, {36, Hex("00 FF FF")}}),
     {{EmptyReply(5, 7)}},
     0,
     ProbeOn},
    {"address_record_of_two_bytes",
     Datagram(5, 0,
              {OwnAddress(),
               {35, Hex("1E 01")},
               {36, Then(Hex("00"), U32(0xFFFFFF00))}}),
     {{EmptyReply(5, 7)}},
     0,
     ProbeOn},
    {"settings_text_length_all_ones",
     Datagram(5, 0,
              {OwnAddress(),
               {35, U32(OwnIp)},
               {36, Then(Then(Hex("00"), U32(0xFFFFFF00)),
                         Then(U32(0), Then(U32(0), Varint(0xFFFFFFFF))))}}),
     {{EmptyReply(5, 0)}},
     0,
     ProbeOn},
};

class HostileCaseTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileCaseTest, ReturnsAndAnswersAsStated) {
    const HostileCase& c = GetParam();
    CoreHarness h;
    StartServingEverything(h, c.probe == ProbeOn);

    WithinSeconds(5, c.name, [&] { Deliver(h, c.datagram); });

    EXPECT_EQ(Render(h.Answers()), Render(c.sent));
    if (c.probe == ProbeOn) {
        EXPECT_TRUE(h.InBootUp()) << "the probe ended too early";
    }
    WithinSeconds(5, c.name,
                  [&] { EXPECT_EQ(HellosPosted(c.datagram), c.events); });
    EXPECT_EQ(h.host.Logs(), c.logs);
    ExpectStillAnswersPing(h);
}

INSTANTIATE_TEST_SUITE_P(Datagrams, HostileCaseTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                             return std::string(info.param.name);
                         });

// Every prefix of a datagram whose three varints take several bytes each:
// none is answered, whatever position the cut falls on.
TEST_F(HostileTest, HeaderCutAtEveryPosition) {
    const Bytes full = Datagram(300, 0, {OwnAddress()}, 0x4000);
    for (size_t cut = 0; cut < full.size(); ++cut) {
        const Bytes part(full.begin(), full.begin() + static_cast<long>(cut));
        WithinSeconds(5, "cut datagram", [&] { Deliver(h, part); });
        EXPECT_TRUE(h.transport.Sent().empty()) << "cut at " << cut;
    }
    ExpectStillAnswersPing(h);
}

// Random datagrams of three shapes: any bytes; a valid prefix and random
// rest; and well-framed requests for this device with random records.  Each
// seed's datagrams go, by a random bit each, to a core past its boot-up or
// to one in its boot-up probe.
TEST(HostileRandomTest, RandomDatagramsFromFixedSeeds) {
    const uint32_t commands[] = {0, 2, 4, 5, 7, 9, 10, 11, 64, 70};
    const uint8_t flags[] = {0, 0x20, 0x40};
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        std::mt19937 random(seed);
        auto byte = [&] { return static_cast<uint8_t>(random() & 0xFF); };
        std::vector<Bytes> byProbe[2];
        for (int i = 0; i < 3000; ++i) {
            Bytes d;
            const uint32_t size = random() % 64;
            switch (i % 3) {
            case 0:
                for (uint32_t k = 0; k < size; ++k) d.push_back(byte());
                break;
            case 1:
                d = Hex("5A594C52 04");
                for (uint32_t k = 0; k < size; ++k) d.push_back(byte());
                break;
            default: {
                Bytes payload = OwnAddressBytes();
                for (uint32_t k = 0; k < size; ++k) payload.push_back(byte());
                d = RawDatagram(commands[random() % 10], payload);
                d[5] = flags[random() % 3];
                break;
            }
            }
            byProbe[random() & 1].push_back(d);
        }
        for (int probe = 0; probe < 2; ++probe) {
            CoreHarness h;
            StartServingEverything(h, probe == 1);
            WithinSeconds(60, "random datagrams", [&] {
                for (const Bytes& d : byProbe[probe]) Deliver(h, d);
            });
            if (probe == 1) {
                EXPECT_TRUE(h.InBootUp()) << "the probe ended too early";
            }
            ExpectStillAnswersPing(h);
        }
    }
}

}  // namespace
