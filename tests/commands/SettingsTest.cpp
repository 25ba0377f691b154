// The commands that need credentials (4, 5 and 9): the credential check
// with its length limits, the network-settings rules and statuses, what
// reaches the host and interface 0, and in which order.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "namer/wire/Scramble.h"
#include "tests/commands/CommandTestSupport.h"
#include "tests/engine/PacketView.h"
#include "tests/support/CoreRecordAccess.h"

namespace {

using namespace cmdtest;
using cmdtest::Render;
using testwire::Append;
using testwire::Datagram;
using testwire::Rec;
using testwire::Str;
using testwire::U32;

const int NoResponse = -1;

// The peer's side: the scrambled form of `plain`, one character longer.
std::string Scrambled(const std::string& plain, uint32_t seed) {
    // Two bytes more than the plain text: one for the extra scrambled character and one that stays
    // zero, because the vector starts zeroed, so the data can be read as a C string.
    std::vector<char> out(plain.size() + 2);
    Scramble(plain.c_str(), seed, out.data(),
             static_cast<uint32_t>(out.size()));
    // Read as a C string, the result ends at the first zero byte of the buffer.
    return out.data();
}

// A record of type 2 carries both values: the user scrambled with seed 7, followed by the password
// scrambled with seed 58, each in the Str encoding.
Rec Credentials(const std::string& user, const std::string& password) {
    Rec r{2, Str(Scrambled(user, 7))};
    Append(r.value, Str(Scrambled(password, 58)));
    return r;
}

// Record 34 holds the new name and record 35 the new address as a 32-bit value.
Rec Name(const std::string& name) { return {34, testwire::Text(name)}; }
Rec Address(uint32_t address) { return {35, U32(address)}; }

// Record 36 is a flag byte followed by netmask, gateway and extra address as 32-bit values, then
// the settings text. The cases show that flag 1 or 0xFF selects automatic addressing and 0 a fixed
// one.
Rec Settings(uint8_t flag, uint32_t netmask, uint32_t gateway, uint32_t extra,
             const std::string& text) {
    Rec r{36, {flag}};
    Append(r.value, U32(netmask));
    Append(r.value, U32(gateway));
    Append(r.value, U32(extra));
    Append(r.value, Str(text));
    return r;
}

const uint32_t NewAddress = 0xC0A8011E;  // 192.168.1.30
const uint32_t NewMask = 0xFFFFFF00;     // 255.255.255.0
const uint32_t NewGateway = 0xC0A80101;  // 192.168.1.1
const uint32_t NewExtra = 0x0A090909;    // 10.9.9.9

// Flag 0 asks for a fixed address. With Address(NewAddress) in the same request, interface 0
// should record FixedApplied, whose address comes from record 35 and the rest from record 36.
Rec FixedSettings() {
    return Settings(0, NewMask, NewGateway, NewExtra, "dhcp=off");
}
const AppliedSettings FixedApplied = {0,        NewAddress, NewMask, NewGateway,
                                      NewExtra, "dhcp=off", "eth0"};
// What interface 0 records when the flag selects automatic addressing: every address zero and an
// empty text, whatever record 35 and the rest of record 36 held.
const AppliedSettings AutoApplied = {1, 0, 0, 0, 0, "", "eth0"};

// The fixed part fits in 128 bytes, and the settings text is appended afterwards, so its length is
// not bounded by the buffer. FixedApplied renders as "auto 0 C0A8011E/FFFFFF00 gw C0A80101 extra
// 0A090909 dhcp=off". Only the printed members take part in the comparisons.
std::string Render(const AppliedSettings& a) {
    char text[128];
    std::snprintf(text, sizeof text, "auto %u %08X/%08X gw %08X extra %08X ",
                  a.autoAddress, a.address, a.netmask, a.gateway,
                  a.extraAddress);
    return text + a.settingsText;
}

// Comparing rendered lists gives readable failure output for vectors of settings.
std::vector<std::string> Render(const std::vector<AppliedSettings>& list) {
    std::vector<std::string> out;
    for (const auto& a : list) out.push_back(Render(a));
    return out;
}

// Scrambling adds one character, so these give 63 and 64 bytes. At 63 bytes the value still
// reaches the host; at 64 it is refused, with status 3 for the user and 4 for the password.
const std::string Plain62(62, 'q');
const std::string Plain63(63, 'q');

// One request, with what must follow it: the reply status, the host calls, and the names and
// settings given to interface 0.
struct SettingsCase {
    const char* name;
    // Command 4, 5 or 9.
    uint32_t command;
    std::vector<Rec> records;  // besides this device's record 33
    int status;                // NoResponse: nothing is sent
    // Calls the fake host records, in order: the credential check as "credentials" followed by
    // user and password, then 101 when command 5 is forwarded and 1099 when command 9 is.
    std::vector<std::string> calls = {};
    // Names passed to interface 0, in order.
    std::vector<std::string> names = {};
    // Settings interface 0 received, in order.
    std::vector<AppliedSettings> applied = {};
    // When set, the request arrives while the core is still in its boot-up probe, and the probe
    // must still be running afterwards.
    bool inProbe = false;
    // What the fake host returns from the credential check; a nonzero value such as 12 comes back
    // to the peer as the status.
    int32_t credentialsResult = 0;
};

// As the cases expect: outside the probe, a missing credentials record gives status 5 at once, a
// refused check returns the host's value, and a user over 63 bytes gives 3 ahead of the password's
// 4. In the probe, commands 4 and 5 skip the check while 9 still needs it. Command 4 needs name,
// address and settings, with 6 when one is missing and 7 for a zero address or netmask. Command 5
// forwards 101 once the check passes; there a name alone is applied with no reply. Refused
// requests rename nothing.
const std::vector<SettingsCase> Cases = {
    // ---- credential check ----
    {"no_credentials_status_5",
     4,
     {Name("dev"), Address(NewAddress), FixedSettings()},
     5},
    {"credentials_accepted_settings_applied",
     4,
     {Credentials("admin", "s3cret.!"), Name("dev"), Address(NewAddress),
      FixedSettings()},
     0,
     {"credentials admin s3cret.!"},
     {"dev"},
     {FixedApplied}},
    {"credentials_refused_with_host_value",
     4,
     {Credentials("admin", "wrong"), Name("dev"), Address(NewAddress),
      FixedSettings()},
     12,
     {"credentials admin wrong"},
     {},
     {},
     false,
     12},
    {"user_scrambled_to_63_bytes_reaches_host",
     9,
     {Credentials(Plain62, "pw")},
     0,
     {"credentials " + Plain62 + " pw", "1099"}},
    {"user_scrambled_to_64_bytes_status_3", 9, {Credentials(Plain63, "pw")}, 3},
    {"password_scrambled_to_63_bytes_reaches_host",
     9,
     {Credentials("me", Plain62)},
     0,
     {"credentials me " + Plain62, "1099"}},
    {"password_scrambled_to_64_bytes_status_4",
     9,
     {Credentials("me", Plain63)},
     4},
    {"both_too_long_status_3", 9, {Credentials(Plain63, Plain63)}, 3},
    {"two_empty_strings_reach_host",
     9,
     {{2, Hex("00 00")}},
     0,
     {"credentials  ", "1099"}},
    {"first_credentials_record_counts",
     9,
     {Credentials("first", "one"), Credentials("second", "two")},
     0,
     {"credentials first one", "1099"}},

    // ---- command 9 ----
    {"host_action_refused_no_forward",
     9,
     {Credentials("u", "p")},
     12,
     {"credentials u p"},
     {},
     {},
     false,
     12},
    {"host_action_needs_credentials_in_probe", 9, {}, 5, {}, {}, {}, true},

    // ---- command 4 ----
    {"probe_needs_no_credentials",
     4,
     {Name("dev-30"), Address(NewAddress), FixedSettings()},
     0,
     {},
     {"dev-30"},
     {FixedApplied},
     true},
    {"probe_ignores_refusing_credentials",
     4,
     {Credentials("u", "p"), Name("dev"), Address(NewAddress), FixedSettings()},
     0,
     {},
     {"dev"},
     {FixedApplied},
     true,
     12},
    {"auto_bit_applies_empty_settings",
     4,
     {Name("dev"), Settings(1, NewMask, NewGateway, NewExtra, "ignored")},
     0,
     {},
     {"dev"},
     {AutoApplied},
     true},
    {"auto_bit_ignores_address_record",
     4,
     {Name("dev"), Address(NewAddress), Settings(0xFF, 0, 0, 0, "")},
     0,
     {},
     {"dev"},
     {AutoApplied},
     true},
    {"missing_name_status_6",
     4,
     {Address(NewAddress), FixedSettings()},
     6,
     {},
     {},
     {},
     true},
    {"missing_settings_status_6",
     4,
     {Name("dev"), Address(NewAddress)},
     6,
     {},
     {},
     {},
     true},
    // A refused request renames nothing.
    {"missing_address_status_6_renames_nothing",
     4,
     {Name("dev"), FixedSettings()},
     6,
     {},
     {},
     {},
     true},
    {"address_zero_status_7_renames_nothing",
     4,
     {Name("dev"), Address(0), FixedSettings()},
     7,
     {},
     {},
     {},
     true},
    {"netmask_zero_status_7_renames_nothing",
     4,
     {Name("dev"), Address(NewAddress), Settings(0, 0, NewGateway, 0, "")},
     7,
     {},
     {},
     {},
     true},

    // ---- command 5 ----
    {"notify_without_records",
     5,
     {Credentials("u", "p")},
     0,
     {"credentials u p", "101"}},
    {"notify_with_credentials_applies",
     5,
     {Credentials("u", "p"), Name("dev"), Address(NewAddress), FixedSettings()},
     0,
     {"credentials u p", "101"},
     {"dev"},
     {FixedApplied}},
    {"notify_with_name_only_sends_nothing",
     5,
     {Name("only")},
     NoResponse,
     {"101"},
     {"only"},
     {},
     true},
    {"notify_settings_without_name",
     5,
     {Address(NewAddress), FixedSettings()},
     0,
     {"101"},
     {},
     {FixedApplied},
     true},
    {"notify_missing_address_status_6",
     5,
     {FixedSettings()},
     6,
     {"101"},
     {},
     {},
     true},
    {"notify_netmask_zero_status_7",
     5,
     {Address(NewAddress), Settings(0, 0, 0, 0, "")},
     7,
     {"101"},
     {},
     {},
     true},
    {"notify_address_zero_status_7_renames_nothing",
     5,
     {Credentials("u", "p"), Name("dev"), Address(0), FixedSettings()},
     7,
     {"credentials u p", "101"}},
    {"notify_missing_address_status_6_renames_nothing",
     5,
     {Credentials("u", "p"), Name("dev"), FixedSettings()},
     6,
     {"credentials u p", "101"}},
    {"notify_no_credentials_status_5_before_forward", 5, {Name("x")}, 5},
};

class SettingsTest : public ::testing::TestWithParam<SettingsCase> {};

// Each case is delivered as a single datagram, and everything the core produced is compared
// afterwards.
TEST_P(SettingsTest, StatusCallsAndSettings) {
    const SettingsCase& c = GetParam();
    CoreHarness h;
    h.Build();
    // The support entries for commands 4, 5 and 9 are set to 0 before the core starts, as in every
    // fixture in this file.
    for (int32_t command : {4, 5, 9}) h.host.support[command] = 0;
    // The fake host answers every credential check with this value.
    h.host.credentialsResult = c.credentialsResult;
    // inProbe decides whether the datagram arrives during the boot-up probe or after it.
    ASSERT_TRUE(c.inProbe ? h.StartInBootUp() : h.Start());

    // This device's record 33 goes first, ahead of the case's records, so the request addresses
    // the core under test.
    std::vector<Rec> records = {OwnAddress()};
    records.insert(records.end(), c.records.begin(), c.records.end());
    Deliver(h, Datagram(c.command, 0, records));

    std::vector<Expected> expected;
    // The expected answer is an empty reply carrying the case's status, or nothing at all for
    // NoResponse.
    if (c.status != NoResponse)
        expected.push_back(
            {EmptyReply(c.command, static_cast<uint32_t>(c.status))});
    EXPECT_EQ(Render(h.Answers()), Render(expected));
    if (c.inProbe) {
        // The request must not end the probe.
        EXPECT_TRUE(h.InBootUp()) << "the probe ended too early";
    }
    // The call list is compared as an exact sequence, so an extra or reordered host call fails.
    EXPECT_EQ(h.host.Calls(), c.calls);
    EXPECT_EQ(h.interfaces[0]->SetNames(), c.names);
    EXPECT_EQ(Render(h.interfaces[0]->Applied()), Render(c.applied));
    // None of these requests may write to the host's log.
    EXPECT_TRUE(h.host.Logs().empty());
}

// Each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(
    Commands, SettingsTest, ::testing::ValuesIn(Cases),
    [](const ::testing::TestParamInfo<SettingsCase>& info) {
        return std::string(info.param.name);
    });

// The core is started outside the probe with commands 4, 5 and 9 supported, for tests that watch
// when things happen relative to the reply.
class SettingsOrderTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.Build();
        for (int32_t command : {4, 5, 9}) h.host.support[command] = 0;
        ASSERT_TRUE(h.Start());
    }
    CoreHarness h;
};

TEST_F(SettingsOrderTest, ResponseLeavesBeforeSettingsAreApplied) {
    // The value 99 stays if the hook never runs, so the equality below then fails.
    size_t sentWhenApplied = 99;
    // The hook counts the datagrams already sent at the moment interface 0 applies the settings.
    h.interfaces[0]->onApplySettings = [&] {
        sentWhenApplied = h.transport.Sent().size();
    };
    Deliver(h, Datagram(4, 0,
                        {OwnAddress(), Credentials("u", "p"), Name("n"),
                         Address(NewAddress), FixedSettings()}));
    // Exactly one datagram, the reply, had left before the settings were applied.
    EXPECT_EQ(sentWhenApplied, 1u);
    ASSERT_EQ(h.interfaces[0]->Applied().size(), 1u);
}

TEST_F(SettingsOrderTest, HostActsAfterTheResponse) {
    // Same sentinel. Only the forwarded call 1099 is timed, not the credential check.
    size_t sentWhenForwarded = 99;
    h.host.onCall = [&](const std::string& call) {
        if (call == "1099") sentWhenForwarded = h.transport.Sent().size();
    };
    Deliver(h, Datagram(9, 0, {OwnAddress(), Credentials("u", "p")}));
    // The reply to command 9 was sent before the host received 1099.
    EXPECT_EQ(sentWhenForwarded, 1u);
}

// The peer never learns what the host made of the settings.
TEST_F(SettingsOrderTest, HostRefusingSettingsStillAnsweredWithStatus0) {
    // Interface 0 returns 2 from both the rename and the apply.
    h.interfaces[0]->setNameResult = 2;
    h.interfaces[0]->applyResult = 2;
    Deliver(h, Datagram(5, 0,
                        {OwnAddress(), Credentials("u", "p"), Name("n"),
                         Address(NewAddress), FixedSettings()}));
    const std::vector<Expected> expected = {{EmptyReply(5, 0)}};
    // This compares all sent datagrams, not just answers, so exactly one reply with status 0 must
    // have left.
    EXPECT_EQ(Render(h.transport.Sent()), Render(expected));
    // The settings were still handed to interface 0 once.
    EXPECT_EQ(h.interfaces[0]->Applied().size(), 1u);
}

// The next hello must carry the new name: a renamed interface shows in
// the hello only once the cache is rebuilt, and a settings request that
// names the interface has it rebuilt.  The hello is that of a query naming
// the device (a name no hello carries), sent at once by the event thread.
class HelloAfterSettingsTest : public ::testing::Test {
protected:
    // Only command 5 is supported here.
    void SetUp() override {
        h.Build();
        h.host.support[5] = 0;
        // The name Dev is stored with visibility 2, so a query naming Dev matches the device while
        // hellos carry the interface name instead.
        CoreRecordAccess::SetTextRecord(*h.core, 34, "Dev", 2);
        ASSERT_TRUE(h.Start());
        // Lets the event thread send the answering hello at once.
        h.ReleaseEventThread();
    }
    // Record 34 of the hello that answers a query from `port`.
    Bytes HelloName(uint16_t port) {
        // Each call uses its own port, so the wait below picks out only this answer.
        Deliver(h, Datagram(2, 0, {Name("Dev")}), Peer, port);
        // Waits up to 10 seconds for exactly one datagram to Peer at that port.
        const auto hellos = h.transport.WaitForSent(
            1, std::chrono::seconds(10), [=](const SentDatagram& d) {
                return d.address == Peer && d.port == port;
            });
        // On a missing hello, empty bytes make the comparison in the test fail instead of reading
        // a packet that is not there.
        if (hellos.size() != 1) return {};
        return ReadPacket(hellos[0].bytes).Find(34)->value;
    }
    CoreHarness h;
};

// eth0 is interface 0's name at the start. Renaming the fake interface alone leaves the cached
// hello, and only a settings request carrying record 34 makes the next hello read the new name.
TEST_F(HelloAfterSettingsTest, NewNameMarksHellosStale) {
    EXPECT_EQ(HelloName(6001), testwire::Text("eth0"));
    h.interfaces[0]->name = "renamed";
    EXPECT_EQ(HelloName(6002), testwire::Text("eth0")) << "the cached hello";
    Deliver(
        h,
        Datagram(5, 0, {OwnAddress(), Credentials("u", "p"), Name("renamed")}));
    // The core passed the requested name to interface 0 exactly once.
    EXPECT_EQ(h.interfaces[0]->SetNames(), std::vector<std::string>{"renamed"});
    EXPECT_EQ(HelloName(6003), testwire::Text("renamed"));
}

// A settings request without record 34 leaves the cache in place, so the hello still shows eth0
// although the interface was renamed.
TEST_F(HelloAfterSettingsTest, NoNameLeavesHellosValid) {
    EXPECT_EQ(HelloName(6001), testwire::Text("eth0"));
    h.interfaces[0]->name = "renamed";
    Deliver(h, Datagram(5, 0, {OwnAddress(), Credentials("u", "p")}));
    EXPECT_EQ(HelloName(6002), testwire::Text("eth0"));
}

}  // namespace
