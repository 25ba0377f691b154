// Requests addressed to a device, and which datagrams count as its answer.
#include <gtest/gtest.h>

#include "FakeChannel.h"
#include "tests/support/Datagram.h"
#include "tools/namer/peer/Exchange.h"

namespace {

using peertest::FakeChannel;
using testwire::Datagram;
using testwire::Hex;
using testwire::Mac;

// Hardware address the requests name in record 33.
constexpr uint64_t DeviceMac = 0x027700000001ull;
// A second hardware address, used in datagrams that must not count as the answer.
constexpr uint64_t OtherMac = 0x027700000002ull;
// Sender used for delivered answers; Exchange itself sends to broadcast.
const peer::Endpoint DeviceAt{0x0A4D000Au, 1069};

// supportQuery defaults to false, so plain requests are built unless a case asks for support.
peer::AddressedRequest Request(uint32_t command, bool supportQuery = false) {
    peer::AddressedRequest request;
    request.command = command;
    request.mac = DeviceMac;
    request.supportQuery = supportQuery;
    return request;
}

// Command 0 with one record: payload 8 is the record's 2 header bytes plus the 6-byte hardware
// address.
TEST(AddressedRequestBytes, PingCarriesTheDeviceAddressRecord) {
    EXPECT_EQ(peer::EncodeAddressedRequest(Request(0)),
              Hex("5A594C52 04"  // "ZYLR", version 4
                  "00"           // flags
                  "00 00 08"     // command 0, status 0, payload 8 bytes
                  "21 06 027700000001"));  // record 33: the device's address
}

// Command 300 takes two bytes (AC 02), whereas command 0 took one. The payload grows to 10 with
// the empty record 37.
TEST(AddressedRequestBytes, SupportQueryKeepsItsCommandAndSetsFlag20) {
    peer::AddressedRequest request = Request(300, true);
    request.records.push_back(peer::WireRecord{37, {}});
    EXPECT_EQ(peer::EncodeAddressedRequest(request),
              Hex("5A594C52 04 20"  // flags 0x20: support query
                  "AC02 00 0A"      // command 300, status 0, payload 10
                  "21 06 027700000001"
                  "25 00"));  // record 37, empty
}

// One datagram to test against Request(10, supportQuery), and whether it counts as the answer.
struct AnswerCase {
    const char* name;
    uint32_t command;
    uint8_t flags;
    uint64_t mac;
    bool supportQuery;
    bool answers;
};

class AnswerMatching : public testing::TestWithParam<AnswerCase> {};

// The decoded message must carry the requested command, the response flag 0x80, and a record 33
// naming DeviceMac. Flag 0x20 must match supportQuery both ways. The last argument of Datagram
// sets the status.
TEST_P(AnswerMatching, NeedsCommandResponseFlagAndAddress) {
    const AnswerCase& c = GetParam();
    const peer::Bytes bytes =
        Datagram(c.command, c.flags, {{33, Mac(c.mac)}}, 0);
    const std::optional<peer::Message> message =
        peer::DecodeMessage(bytes.data(), bytes.size());
    ASSERT_TRUE(message);
    EXPECT_EQ(peer::AnswersRequest(*message, Request(10, c.supportQuery)),
              c.answers);
}

// Flags 0xA0 are 0x80 plus 0x20. A plain answer to a support query fails, and so does a support
// answer to a plain request.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnswerMatching,
    testing::ValuesIn(std::vector<AnswerCase>{
        {"Answer", 10, 0x80, DeviceMac, false, true},
        {"RequestEchoWithoutResponseFlag", 10, 0x00, DeviceMac, false, false},
        {"OtherCommand", 7, 0x80, DeviceMac, false, false},
        {"OtherDevice", 10, 0x80, OtherMac, false, false},
        {"SupportAnswer", 10, 0xA0, DeviceMac, true, true},
        {"PlainAnswerToSupportQuery", 10, 0x80, DeviceMac, true, false},
        {"SupportAnswerToPlainRequest", 10, 0xA0, DeviceMac, false, false},
    }),
    [](const testing::TestParamInfo<AnswerCase>& info) {
        return info.param.name;
    });

// A record 33 of another device ahead of the matching one does not stop the match. The empty
// record 37 between them is ignored.
TEST(AnswerMatching, AnyRecord33OfTheDeviceCounts) {
    const peer::Bytes bytes = Datagram(
        10, 0x80, {{33, Mac(OtherMac)}, {37, {}}, {33, Mac(DeviceMac)}}, 9);
    EXPECT_TRUE(peer::AnswersRequest(
        *peer::DecodeMessage(bytes.data(), bytes.size()), Request(10)));
}

// Garbage, another device's hello and another device's answer are skipped. The answer is accepted
// although it comes from an address other than DeviceAt, so the sender address is not compared.
TEST(Exchange, SkipsStrangersAndReturnsTheAnswerWithItsStatus) {
    FakeChannel channel;
    channel.responder = [](const peer::Bytes&, peer::Endpoint,
                           FakeChannel& ch) {
        ch.Deliver(Hex("00 01 02"), DeviceAt);  // garbage
        ch.Deliver(Datagram(1, 0, {{33, Mac(OtherMac)}}),
                   DeviceAt);  // someone's hello
        ch.Deliver(Datagram(7, 0x80, {{33, Mac(OtherMac)}}, 0),
                   DeviceAt);  // another device
        ch.Deliver(Datagram(7, 0x80, {{33, Mac(DeviceMac)}}, 12),
                   peer::Endpoint{0x0A4D000Bu, 1069});
    };
    peer::ExchangeOptions options;
    const std::optional<peer::Reply> reply =
        peer::Exchange(channel, Request(7), options);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->message.status, 12u);
    EXPECT_EQ(reply->from.address, 0x0A4D000Bu);
    ASSERT_EQ(channel.sent.size(), 1u);
    // The request goes out once, to the all-ones address on port 1069.
    EXPECT_EQ(channel.sent[0].second.address, 0xFFFFFFFFu);
    EXPECT_EQ(channel.sent[0].second.port, 1069);
}

// The responder answers only on the third send, so with 5 retries sending stops at 3.
TEST(Exchange, RetriesOnlyWhileNoAnswerCame) {
    int sends = 0;
    FakeChannel channel;
    channel.responder = [&sends](const peer::Bytes&, peer::Endpoint,
                                 FakeChannel& ch) {
        if (++sends == 3)
            ch.Deliver(Datagram(0, 0x80, {{33, Mac(DeviceMac)}}), DeviceAt);
    };
    peer::ExchangeOptions options;
    options.retries = 5;
    ASSERT_TRUE(peer::Exchange(channel, Request(0), options));
    EXPECT_EQ(channel.sent.size(), 3u);

    FakeChannel silent;
    options.retries = 2;
    EXPECT_FALSE(peer::Exchange(silent, Request(0), options));
    // A silent device with 2 retries gets three sends: the first plus each retry.
    EXPECT_EQ(silent.sent.size(), 3u);
}

// A refused Send yields no reply, and the retries are not used.
TEST(Exchange, RefusedSendEndsAtOnce) {
    FakeChannel channel;
    channel.acceptSends = false;
    peer::ExchangeOptions options;
    options.retries = 3;
    EXPECT_FALSE(peer::Exchange(channel, Request(0), options));
}

// Status 9 and flags 0x80 come back from the header.
TEST(DecodeMessage, RefusesBadHeadersAndIgnoresTrailingBytes) {
    peer::Bytes bytes = Datagram(10, 0x80, {{37, testwire::Text("abc")}}, 9);
    bytes.push_back(0xEE);  // after the payload: allowed
    const std::optional<peer::Message> message =
        peer::DecodeMessage(bytes.data(), bytes.size());
    ASSERT_TRUE(message);
    EXPECT_EQ(message->flags, 0x80);
    EXPECT_EQ(message->status, 9u);
    ASSERT_EQ(message->records.size(), 1u);
    EXPECT_EQ(message->records[0].value, testwire::Text("abc"));

    peer::Bytes badMagic = bytes;
    badMagic[0] = 'X';
    EXPECT_FALSE(peer::DecodeMessage(badMagic.data(), badMagic.size()));
    // Cutting 3 bytes removes the extra 0xEE and 2 payload bytes, so the declared payload length
    // exceeds the bytes left.
    const peer::Bytes cut(bytes.begin(),
                          bytes.end() - 3);  // payload longer than what is left
    EXPECT_FALSE(peer::DecodeMessage(cut.data(), cut.size()));
}

}  // namespace
