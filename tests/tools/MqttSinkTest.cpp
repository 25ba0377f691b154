// The MQTT sink against a fake broker: topics made of the site and the MAC
// whatever the devices say, payloads that are escaped JSON, one message
// per topic per change, configs removed when a device is gone, everything
// retained published again after a reconnect; and the checks of the
// site name, the discovery prefix and the broker's URL.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tools/namer/sinks/MqttSink.h"

namespace {

using peer::Clock;
using std::chrono::seconds;

// One publish as the fake broker recorded it.
struct Message {
    std::string topic;
    std::string payload;
    bool retain;
};

// Stands in for a broker connection: while up is false Publish returns false and records nothing,
// as a dropped connection would.
class FakeBroker : public peer::MqttPublisher {
public:
    bool Publish(const std::string& topic, const std::string& payload,
                 bool retain) override {
        if (!up) return false;
        sent.push_back({topic, payload, retain});
        return true;
    }
    // The messages sent since the last call.
    std::vector<Message> Take() { return std::exchange(sent, {}); }

    // Tests flip this to lose messages.
    bool up = true;
    // Read directly by On without clearing, or drained by Take.
    std::vector<Message> sent;
};

// Mac1 has the upper-case digits AB, yet its topics use twelve lower-case hex digits with no
// separators.
constexpr uint64_t Mac1 = 0x0277000001AB, Mac2 = 0x027700000002;
// Topics are made of the fixed root, the site and the MAC only, never of anything the device
// sends.
constexpr const char* State1 = "namer/hall-2/device/0277000001ab/state";
constexpr const char* Event1 = "namer/hall-2/device/0277000001ab/event";
// The availability topic, which gets the retained payload "online" on Connected.
constexpr const char* Status = "namer/hall-2/status";
// Start is an hour past the clock's epoch; Age is the silence the live table allows, so a device
// last heard at t is silent at t plus 30 s.
const Clock::time_point Start = Clock::time_point() + std::chrono::hours(1);
constexpr auto Age = seconds(30);

// The same text goes into the interface name, all four texts and the service name, so one hostile
// text reaches every published field.
peer::DeviceDescription Device(uint64_t mac, const std::string& text) {
    peer::DeviceDescription device;
    device.mac = mac;
    // emplace returns the stored value, so source and address are both 0x0A4D000B.
    device.source = device.address.emplace(0x0A4D000B);
    device.heardOnIndex = 2;
    device.heardOn = "eth0";
    device.interfaceName = text;
    device.texts = {text, text, text, text};
    device.services = std::vector<peer::Service>{{text, 80}};
    return device;
}

// The six configs of a device with discovery on.
std::vector<std::string> ConfigTopics(const std::string& mac) {
    // The tracker config comes first, then the five sensors in this exact order, since tests
    // compare whole vectors.
    std::vector<std::string> topics = {"ha/device_tracker/namer_" + mac +
                                       "/config"};
    for (const char* field :
         {"address", "text37", "text38", "text39", "text40"})
        topics.push_back("ha/sensor/namer_" + mac + "_" + field + "/config");
    return topics;
}

std::vector<std::string> TopicsOf(const std::vector<Message>& messages) {
    std::vector<std::string> topics;
    for (const Message& m : messages) topics.push_back(m.topic);
    return topics;
}

// A live table whose events go to a sink on a fake broker.
class MqttSinkTest : public testing::Test {
protected:
    // Each table event goes straight to the sink, so Hear and Expire publish into broker.sent
    // before they return.
    MqttSinkTest() {
        table.OnEvent([this](const peer::PresenceEvent& e) { sink.Event(e); });
    }
    void Hear(const peer::DeviceDescription& device, Clock::duration at) {
        table.Heard(device, false, Start + at);
    }
    // Filters without draining, keeping the publish order.
    static std::vector<Message> On(const std::string& topic,
                                   const std::vector<Message>& messages) {
        std::vector<Message> found;
        for (const Message& m : messages)
            if (m.topic == topic) found.push_back(m);
        return found;
    }

    // Declared before sink because members are built in declaration order and sink is handed this
    // broker.
    FakeBroker broker;
    // The site and the discovery prefix; std::nullopt for the prefix turns discovery off, as the
    // options test shows.
    peer::MqttSink sink{broker, {"hall-2", std::string("ha")}};
    // Built last; its callback, set in the constructor, uses sink.
    peer::LiveTable table{Start, Age};
};

struct TextCase {
    const char* name;
    std::string text;
    // Compared after JSON parsing, so JSON escapes are already undone.
    std::string printed;  // as the payload gives it back
};

class MqttDeviceTexts : public MqttSinkTest,
                        public testing::WithParamInterface<TextCase> {};

// A first hearing publishes the event, the state, then the six configs, whatever the text holds;
// every payload byte must be printable ASCII, so other bytes can only arrive as JSON escapes.
TEST_P(MqttDeviceTexts, NeverChangeATopicAndArriveEscaped) {
    const TextCase& c = GetParam();
    Hear(Device(Mac1, c.text), seconds(1));
    std::vector<std::string> expected = {Event1, State1};
    for (const std::string& topic : ConfigTopics("0277000001ab"))
        expected.push_back(topic);
    const std::vector<Message> sent = broker.Take();
    EXPECT_EQ(TopicsOf(sent), expected);
    for (const Message& m : sent) {
        for (char ch : m.payload)
            ASSERT_TRUE(ch >= 0x20 && ch < 0x7F)
                << m.topic << ": " << m.payload;
        const nlohmann::json payload = nlohmann::json::parse(m.payload);
        // Only the state payload is checked field by field; the others just need to parse.
        if (m.topic != State1) continue;
        EXPECT_EQ(payload["text40"], c.printed);
        EXPECT_EQ(payload["services"][0]["name"], c.printed);
        EXPECT_EQ(payload["version"], 2);
        EXPECT_EQ(payload["presence"], "home");
        // Inside payloads the MAC is lower-case and colon-separated.
        EXPECT_EQ(payload["mac"], "02:77:00:00:01:ab");
    }
}

// Wildcards and TopicLike would change routing if they reached a topic; in BrokenUtf8 each invalid
// byte comes back as the three-byte sequence shown in printed.
INSTANTIATE_TEST_SUITE_P(
    Texts, MqttDeviceTexts,
    testing::Values(
        TextCase{"Wildcards", "+/#", "+/#"},
        TextCase{"TopicLike", "namer/hall-2/status", "namer/hall-2/status"},
        TextCase{"QuoteAndNewline", "a\"b\nc\\", "a\"b\nc\\"},
        TextCase{"Utf8", "Zo\xC3\xAB", "Zo\xC3\xAB"},
        TextCase{"BrokenUtf8", "x\xFF\xFEy", "x\xEF\xBF\xBD\xEF\xBF\xBDy"},
        TextCase{"Control", "bell\x07", "bell\x07"}),
    [](const testing::TestParamInfo<TextCase>& info) {
        return info.param.name;
    });

// A hello that changes nothing publishes nothing; a change publishes a non-retained event and a
// retained state.
TEST_F(MqttSinkTest, OneMessagePerTopicPerChangeAndNoneWithoutOne) {
    Hear(Device(Mac1, "a"), seconds(1));
    broker.Take();
    Hear(Device(Mac1, "a"), seconds(2));
    EXPECT_TRUE(broker.Take().empty()) << "a hello saying the same";

    Hear(Device(Mac1, "b"), seconds(3));
    std::vector<Message> sent = broker.Take();
    EXPECT_EQ(TopicsOf(sent), (std::vector<std::string>{Event1, State1}));
    EXPECT_EQ(nlohmann::json::parse(sent[0].payload)["event"], "changed");
    EXPECT_FALSE(sent[0].retain);
    EXPECT_TRUE(sent[1].retain);

    // Last heard at 3 s, expired at 33 s: exactly Age of silence already makes the device silent.
    table.Expire(Start + seconds(3) + Age);
    sent = broker.Take();
    ASSERT_EQ(TopicsOf(sent), (std::vector<std::string>{Event1, State1}));
    EXPECT_EQ(nlohmann::json::parse(sent[1].payload)["presence"], "not_home");
    table.Expire(Start + seconds(4) + Age);
    // A second Expire one second later publishes nothing.
    EXPECT_TRUE(broker.Take().empty()) << "silent is told once";

    Hear(Device(Mac1, "b"), seconds(40));
    sent = broker.Take();
    ASSERT_EQ(TopicsOf(sent), (std::vector<std::string>{Event1, State1}));
    // The state payload also carries the last event, here "back" after the silence.
    EXPECT_EQ(nlohmann::json::parse(sent[1].payload)["event"], "back");
    EXPECT_EQ(nlohmann::json::parse(sent[1].payload)["presence"], "home");
}

// Interfaces 2 and 3 hear the device at 1 s and 20 s; expiring at 31 s silences only interface 2,
// so an event goes out but the state, still home, is not published again.
TEST_F(MqttSinkTest, HomeWhileAnyInterfaceHearsTheDevice) {
    peer::DeviceDescription other = Device(Mac1, "a");
    other.heardOnIndex = 3;
    Hear(Device(Mac1, "a"), seconds(1));
    Hear(other, seconds(20));
    broker.Take();
    table.Expire(Start + seconds(1) + Age);
    const std::vector<Message> sent = broker.Take();
    EXPECT_EQ(TopicsOf(sent), (std::vector<std::string>{Event1}))
        << "silent on one interface, still heard on the other";
    EXPECT_EQ(nlohmann::json::parse(sent[0].payload)["presence"], "home");
}

// Configs are retained, are keyed by namer_ plus the MAC, point to the status and state topics,
// and the sensors repeat the tracker's device object.
TEST_F(MqttSinkTest, DiscoveryConfigsNameTheDeviceAndItsTopics) {
    Hear(Device(Mac1, "a"), seconds(1));
    const std::vector<Message> configs =
        On("ha/device_tracker/namer_0277000001ab/config", broker.sent);
    ASSERT_EQ(configs.size(), 1u);
    EXPECT_TRUE(configs[0].retain);
    const nlohmann::json tracker = nlohmann::json::parse(configs[0].payload);
    EXPECT_EQ(tracker["unique_id"], "namer_0277000001ab");
    EXPECT_EQ(tracker["device"]["connections"],
              nlohmann::json::parse(R"([["mac", "02:77:00:00:01:ab"]])"));
    EXPECT_EQ(tracker["availability_topic"], Status);
    EXPECT_EQ(tracker["state_topic"], State1);
    EXPECT_EQ(tracker["value_template"], "{{ value_json.presence }}");
    EXPECT_EQ(tracker["payload_not_home"], "not_home");
    const nlohmann::json address = nlohmann::json::parse(
        On("ha/sensor/namer_0277000001ab_address/config", broker.sent)[0]
            .payload);
    EXPECT_EQ(address["unique_id"], "namer_0277000001ab_address");
    EXPECT_EQ(address["value_template"], "{{ value_json.address }}");
    EXPECT_EQ(address["device"], tracker["device"]);
}

// Mac1 goes silent at 31 s and gone by 91 s; its state and every config are cleared with retained
// empty payloads, while Mac2 stays.
TEST_F(MqttSinkTest, GoneEmptiesItsRetainedTopics) {
    Hear(Device(Mac1, "a"), seconds(1));
    Hear(Device(Mac2, "b"), seconds(80));
    table.Expire(Start + seconds(1) + Age);
    broker.Take();
    table.Expire(Start + seconds(1) + 3 * Age);
    const std::vector<Message> sent = broker.Take();
    std::vector<std::string> expected = {Event1, State1};
    for (const std::string& topic : ConfigTopics("0277000001ab"))
        expected.push_back(topic);
    EXPECT_EQ(TopicsOf(sent), expected);
    EXPECT_EQ(nlohmann::json::parse(sent[0].payload)["event"], "gone");
    for (size_t i = 1; i < sent.size(); ++i) {
        EXPECT_TRUE(sent[i].retain && sent[i].payload.empty()) << sent[i].topic;
    }
    // After a reconnect nothing about the gone device is published again.
    sink.Connected();
    for (const Message& m : broker.Take())
        EXPECT_EQ(m.topic.find("0277000001ab"), std::string::npos) << m.topic;
}

// A change made while Publish fails is lost, and Connected must still send the latest state.
TEST_F(MqttSinkTest, ReconnectPublishesEverythingRetainedAsItIsNow) {
    Hear(Device(Mac1, "a"), seconds(1));
    Hear(Device(Mac2, "b"), seconds(1));
    broker.up = false;  // the broker restarts, and misses a change
    Hear(Device(Mac1, "changed while away"), seconds(2));
    broker.up = true;
    broker.Take();
    sink.Connected();
    const std::vector<Message> sent = broker.Take();
    // Status once, then per device one state and six configs: 1 + 2 × 7 = 15, all retained;
    // non-retained events are not repeated.
    ASSERT_EQ(sent.size(), 1u + 2 * (1 + 6));
    EXPECT_EQ(sent[0].topic, Status);
    EXPECT_EQ(sent[0].payload, "online");
    for (const Message& m : sent) EXPECT_TRUE(m.retain) << m.topic;
    const std::vector<Message> states = On(State1, sent);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(states[0].payload)["text40"],
              "changed while away");
}

TEST(MqttSinkOptions, WithoutDiscoveryOnlyStateAndEvent) {
    FakeBroker broker;
    // With no discovery prefix, no config topic is published.
    peer::MqttSink sink(broker, {"hall-2", std::nullopt});
    peer::LiveTable table(Start, Age);
    table.OnEvent([&](const peer::PresenceEvent& e) { sink.Event(e); });
    table.Heard(Device(Mac1, "a"), false, Start);
    EXPECT_EQ(TopicsOf(broker.Take()),
              (std::vector<std::string>{Event1, State1}));
}

struct NameCase {
    const char* name;
    std::string text;
    // Whether the text is acceptable as a site name and as a discovery prefix.
    bool site, prefix;  // acceptable as each
};

class MqttNames : public testing::TestWithParam<NameCase> {};

// The problem functions return something false exactly when the name is acceptable.
TEST_P(MqttNames, OnlyTopicSafeCharacters) {
    const NameCase& c = GetParam();
    EXPECT_EQ(!peer::SiteNameProblem(c.text), c.site);
    EXPECT_EQ(!peer::DiscoveryPrefixProblem(c.text), c.prefix);
}

// Only Slash differs: a prefix may hold one inner slash, a site none; empty segments, a trailing
// slash, spaces, wildcards, non-ASCII bytes and 65 characters are refused by both.
INSTANTIATE_TEST_SUITE_P(
    Names, MqttNames,
    testing::Values(NameCase{"Plain", "hall-2_east.b", true, true},
                    NameCase{"Empty", "", false, false},
                    NameCase{"Plus", "a+b", false, false},
                    NameCase{"Hash", "#", false, false},
                    NameCase{"Slash", "ha/lab", false, true},
                    NameCase{"DoubleSlash", "ha//lab", false, false},
                    NameCase{"TrailingSlash", "ha/", false, false},
                    NameCase{"Space", "hall 2", false, false},
                    NameCase{"NonAscii", "h\xC3\xA4ll", false, false},
                    NameCase{"TooLong", std::string(65, 'a'), false, false}),
    [](const testing::TestParamInfo<NameCase>& info) {
        return info.param.name;
    });

struct UrlCase {
    const char* name;
    std::string url;
    bool ok;
    std::string host;
    int port;
    bool tls;
};

class MqttUrls : public testing::TestWithParam<UrlCase> {};

// A refused URL must be quoted back in the error text.
TEST_P(MqttUrls, Parse) {
    const UrlCase& c = GetParam();
    peer::MqttSettings settings;
    std::string error;
    ASSERT_EQ(peer::ParseMqttUrl(c.url, settings, error), c.ok) << error;
    if (!c.ok) {
        EXPECT_NE(error.find(c.url), std::string::npos) << error;
        return;
    }
    EXPECT_EQ(settings.host, c.host);
    EXPECT_EQ(settings.port, c.port);
    EXPECT_EQ(settings.tls, c.tls);
}

// Ports default to 1883 for mqtt and 8883 for mqtts; a bare trailing slash is allowed but any
// path, user part, other scheme, missing host or port above 65535 is refused.
INSTANTIATE_TEST_SUITE_P(
    Urls, MqttUrls,
    testing::Values(
        UrlCase{"Plain", "mqtt://broker.lan", true, "broker.lan", 1883, false},
        UrlCase{"Port", "mqtt://10.0.0.2:11883/", true, "10.0.0.2", 11883,
                false},
        UrlCase{"Tls", "mqtts://broker", true, "broker", 8883, true},
        UrlCase{"OtherScheme", "http://broker", false, "", 0, false},
        UrlCase{"NoHost", "mqtt://:1883", false, "", 0, false},
        UrlCase{"BadPort", "mqtt://broker:99999", false, "", 0, false},
        UrlCase{"Path", "mqtt://broker/x", false, "", 0, false},
        UrlCase{"UserInUrl", "mqtt://me@broker", false, "", 0, false}),
    [](const testing::TestParamInfo<UrlCase>& info) {
        return info.param.name;
    });

}  // namespace
