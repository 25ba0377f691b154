// The command line: what is refused as a usage error (exit 2, one line on
// stderr), and what the accepted forms turn into.
#include <gtest/gtest.h>

#include <sstream>

#include "tools/namer/cli/CommandLine.h"
#include "tools/namer/peer/Announcement.h"
#include "tools/namer/peer/Discovery.h"
#include "tools/namer/peer/HostCommand.h"
#include "tools/namer/peer/Ping.h"
#include "tools/namer/peer/ReadRecords.h"
#include "tools/namer/peer/SettingsChange.h"

namespace {

using peer::Invocation;
using peer::RequestOf;

// The parse result together with whatever ParseCommandLine wrote to stdout and stderr.
struct Parsed {
    peer::ParseOutcome outcome;
    std::string out;
    std::string err;
};

// "namer" is prepended as argv[0]. The pointers point into args, which lives until the call
// returns. stdinText serves as stdin for "--password-file -".
Parsed Parse(std::vector<std::string> args, const std::string& stdinText = "") {
    args.insert(args.begin(), "namer");
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    std::istringstream in(stdinText);
    std::ostringstream out, err;
    Parsed parsed;
    parsed.outcome = peer::ParseCommandLine(static_cast<int>(argv.size()),
                                            argv.data(), in, out, err);
    parsed.out = out.str();
    parsed.err = err.str();
    return parsed;
}

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
};

class UsageErrors : public testing::TestWithParam<UsageCase> {};

// A usage error gives no invocation and ExitUsage, stderr starts with "namer: " and holds exactly
// two lines, and stdout stays empty.
TEST_P(UsageErrors, ExitTwoWithOneClearLine) {
    const Parsed parsed = Parse(GetParam().args);
    EXPECT_FALSE(parsed.outcome.invocation);
    EXPECT_EQ(parsed.outcome.exitCode, peer::ExitUsage);
    EXPECT_EQ(parsed.err.rfind("namer: ", 0), 0u) << parsed.err;
    EXPECT_EQ(std::count(parsed.err.begin(), parsed.err.end(), '\n'), 2)
        << parsed.err;  // message + hint
    EXPECT_TRUE(parsed.out.empty());
}

const std::string DeviceMac = "02:77:00:00:00:01";
// 63 characters is one over the password limit (62 is accepted further down). LongText + "y", at
// 64 characters, is over the name limit.
const std::string LongText(63, 'x');

// Each entry names a test and its arguments, with "namer" added by Parse. The groups cover unknown
// words, out-of-range numbers, conflicting or missing set-ip options, times too large or not
// finite, output formats, --listen forms, apply's plan/range rules, and settings that cannot work.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsageErrors,
    testing::ValuesIn(std::vector<UsageCase>{
        {"NoCommand", {}},
        {"UnknownCommand", {"reboot"}},
        {"UnknownOption", {"discover", "--colour"}},
        {"BadTarget", {"discover", "--target", "10.77.0.256"}},
        {"ZeroTimeout", {"discover", "--timeout", "0"}},
        {"TypeAbove255", {"discover", "--type", "256"}},
        {"SubtypeNotANumber", {"discover", "--type", "5/x"}},
        {"ZeroRounds", {"discover", "--rounds", "0"}},
        {"PingWithoutMac", {"ping"}},
        {"PingBadMac", {"ping", "02:77:00:00:00"}},
        {"NegativeRetries", {"ping", DeviceMac, "--retries", "-1"}},
        {"GetWithoutTypes", {"get", DeviceMac}},
        {"GetUnknownTypeWord", {"get", DeviceMac, "colour"}},
        {"GetTypeAbove255", {"get", DeviceMac, "256"}},
        {"SetIpWithoutSettings", {"set-ip", DeviceMac}},
        {"SetIpDhcpAndAddress",
         {"set-ip", DeviceMac, "--dhcp", "--address", "10.77.0.50", "--netmask",
          "255.255.0.0"}},
        {"SetIpAddressWithoutNetmask",
         {"set-ip", DeviceMac, "--address", "10.77.0.50"}},
        {"SetIpGatewayWithDhcp",
         {"set-ip", DeviceMac, "--dhcp", "--gateway", "10.77.0.1"}},
        {"SetIpUserWithoutPassword",
         {"set-ip", DeviceMac, "--dhcp", "--user", "admin"}},
        {"SetIpPasswordWithoutUser",
         {"set-ip", DeviceMac, "--dhcp", "--password", "pw"}},
        {"SetIpTwoPasswordSources",
         {"set-ip", DeviceMac, "--dhcp", "--user", "a", "--password", "p",
          "--password-file", "-"}},
        {"SetIpPasswordTooLong",
         {"set-ip", DeviceMac, "--dhcp", "--user", "a", "--password",
          LongText}},
        {"SetIpNameTooLong",
         {"set-ip", DeviceMac, "--dhcp", "--name", LongText + "y"}},
        {"SetIpSettingsTextTooLong",
         {"set-ip", DeviceMac, "--dhcp", "--settings-text",
          std::string(256, 't')}},
        {"SetIpUnreadablePasswordFile",
         {"set-ip", DeviceMac, "--dhcp", "--user", "a", "--password-file",
          "/nonexistent/namer-password"}},
        {"SupportsBadCommand", {"supports", DeviceMac, "reboot"}},
        {"SupportsCommandTooLarge", {"supports", DeviceMac, "4294967296"}},
        {"WatchHasNoTarget", {"watch", "--target", "10.77.0.10"}},
        // Times beyond any use would overflow the clock's duration.
        {"TimeoutHuge", {"discover", "--timeout", "1e20"}},
        {"TimeoutNotFinite", {"ping", DeviceMac, "--timeout", "inf"}},
        {"TimeoutNotANumber", {"ping", DeviceMac, "--timeout", "nan"}},
        {"IntervalHuge", {"ping", DeviceMac, "--interval", "1e20"}},
        {"DurationHuge", {"watch", "--duration", "1e19"}},
        {"WaitHuge", {"set-ip", DeviceMac, "--dhcp", "--wait", "1e19"}},
        {"PasswordFileIsADirectory",
         {"action", DeviceMac, "--user", "a", "--password-file", "/"}},
        // Settings that cannot work are not sent.
        {"SetIpNetmaskWithAHole",
         {"set-ip", DeviceMac, "--address", "10.77.0.50", "--netmask",
          "255.0.255.0"}},
        {"SetIpNetworkAddress",
         {"set-ip", DeviceMac, "--address", "10.77.0.0", "--netmask",
          "255.255.255.0"}},
        {"JsonAndCsv", {"discover", "--json", "--format", "csv"}},
        {"UnknownFormat", {"discover", "--format", "xml"}},
        {"PlanAsJson", {"discover", "--plan", "--format", "json"}},
        {"TableAsJson", {"watch", "--table", "--json"}},
        {"ListenBadAddress", {"watch", "--listen", "localhost:9469"}},
        {"ListenPortTooLarge", {"watch", "--listen", ":65536"}},
        {"ListenAnyWithoutListen", {"watch", "--listen-any"}},
        {"ListenAnyAndAnAddress",
         {"watch", "--listen", "10.0.0.5:9469", "--listen-any"}},
        {"ListenWithAnnouncements", {"watch", "--listen", "--announcements"}},
        {"ApplyWithoutPlanOrRange", {"apply"}},
        {"ApplyPlanAndRange",
         {"apply", "/dev/null", "--range", "10.1.2.50-10.1.2.99", "--netmask",
          "255.0.0.0"}},
        {"ApplyRangeWithoutNetmask",
         {"apply", "--range", "10.1.2.50-10.1.2.99"}},
        {"ApplyRangeBackwards",
         {"apply", "--range", "10.1.2.99-10.1.2.50", "--netmask", "255.0.0.0"}},
        {"ApplyNetmaskWithoutRange",
         {"apply", "/dev/null", "--netmask", "255.0.0.0"}},
        {"ApplyZeroJobs", {"apply", "/dev/null", "--jobs", "0"}},
        {"ApplyPlanWithoutHeader", {"apply", "/dev/null"}},
        {"SetIpGatewayElsewhere",
         {"set-ip", DeviceMac, "--address", "10.77.0.50", "--netmask",
          "255.255.255.0", "--gateway", "10.78.0.1"}},
        // Forms a technician types, refused where they cannot be meant.
        {"SetIpPrefixAndNetmaskDisagree",
         {"set-ip", DeviceMac, "--address", "172.31.5.50/24", "--netmask",
          "255.255.0.0"}},
        {"SetIpPrefixTooLong",
         {"set-ip", DeviceMac, "--address", "172.31.5.50/33"}},
        {"SetIpNetmaskLengthTooLong",
         {"set-ip", DeviceMac, "--address", "172.31.5.50", "--netmask", "33"}},
        {"ApplyRangeSubnetNotAtItsStart",
         {"apply", "--range", "172.31.5.100/28", "--netmask", "24"}},
        {"PingMacOfElevenDigits", {"ping", "02770000000"}},
    }),
    [](const testing::TestParamInfo<UsageCase>& info) {
        // The gtest name comes from the case's name field.
        return info.param.name;
    });

TEST(CommandLine, ForceSendsAGatewayOutsideTheSubnetAndWaitIsKept) {
    const Parsed parsed = Parse(
        {"set-ip", DeviceMac, "--address", "10.77.0.50", "--netmask",
         "255.255.255.0", "--gateway", "10.78.0.1", "--force", "--wait", "7.5",
         "--interface", "eth1", "--interface", "eth2", "--broadcast-reply"});
    ASSERT_TRUE(parsed.outcome.invocation) << parsed.err;
    const Invocation& invocation = *parsed.outcome.invocation;
    const auto& run = *RequestOf<peer::SettingsRequest>(invocation);
    EXPECT_EQ(run.settings.gateway, 0x0A4E0001u);
    EXPECT_EQ(run.confirmWait, std::chrono::milliseconds(7500));
    EXPECT_EQ(invocation.interfaces,
              (std::vector<std::string>{"eth1", "eth2"}));
    EXPECT_TRUE(run.device.broadcastReply);
    // Without --wait, set-ip waits 5 s for confirmation.
    EXPECT_EQ(RequestOf<peer::SettingsRequest>(
                  *Parse({"set-ip", DeviceMac, "--dhcp"}).outcome.invocation)
                  ->confirmWait,
              std::chrono::seconds(5));
}

// Help, per-command help and version all give no invocation yet succeed, writing to stdout only.
TEST(CommandLine, HelpAndVersionExitZeroOnStdout) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"},
          std::vector<std::string>{"set-ip", "--help"},
          std::vector<std::string>{"--version"}}) {
        const Parsed parsed = Parse(args);
        EXPECT_FALSE(parsed.outcome.invocation);
        EXPECT_EQ(parsed.outcome.exitCode, peer::ExitSuccess);
        EXPECT_FALSE(parsed.out.empty());
        EXPECT_TRUE(parsed.err.empty());
    }
}

TEST(CommandLine, DiscoverDefaultsAndFilters) {
    const Parsed plain = Parse({"discover"});
    ASSERT_TRUE(plain.outcome.invocation);
    EXPECT_EQ(std::string(plain.outcome.invocation->verb->name), "discover");
    const auto& run =
        *RequestOf<peer::DiscoveryOptions>(*plain.outcome.invocation);
    EXPECT_EQ(run.target.address, 0xFFFFFFFFu);
    EXPECT_EQ(run.target.port, 1069);
    EXPECT_EQ(plain.outcome.invocation->bind, 0u);
    EXPECT_EQ(run.window, std::chrono::milliseconds(2500));
    EXPECT_TRUE(run.filters.empty());

    const Parsed filtered =
        Parse({"discover", "--type", "5", "--text38", "fw 1.2", "--text40", "",
               "--rounds", "3", "--timeout", "0.5", "--target", "10.77.255.255",
               "--json"});
    ASSERT_TRUE(filtered.outcome.invocation);
    const auto& f =
        *RequestOf<peer::DiscoveryOptions>(*filtered.outcome.invocation);
    ASSERT_EQ(f.filters.size(), 3u);
    EXPECT_EQ(f.filters[0].type, 32);
    EXPECT_EQ(f.filters[0].value, (peer::Bytes{5, 0}));  // subtype 0: any
    EXPECT_EQ(f.filters[1].type, 38);
    EXPECT_EQ(f.filters[1].value, (peer::Bytes{'f', 'w', ' ', '1', '.', '2'}));
    EXPECT_EQ(f.filters[2].type, 40);  // an empty text is a filter too
    EXPECT_TRUE(f.filters[2].value.empty());
    EXPECT_EQ(f.rounds, 3);
    EXPECT_EQ(f.window, std::chrono::milliseconds(500));
    EXPECT_EQ(f.target.address, 0x0A4DFFFFu);
    EXPECT_EQ(filtered.outcome.invocation->format, peer::OutputFormat::Json);

    // "5/7" sets the subtype byte instead of 0.
    const Parsed typed = Parse({"discover", "--type", "5/7"});
    EXPECT_EQ(RequestOf<peer::DiscoveryOptions>(*typed.outcome.invocation)
                  ->filters[0]
                  .value,
              (peer::Bytes{5, 7}));
}

// get accepts a dash-separated MAC. Types keep their order: "text37" is 37, "43" is 43 and "name"
// is 34. Its defaults are a 1 s timeout and 2 retries.
TEST(CommandLine, AddressedCommandsTakeMacTypesAndCommandWords) {
    const Parsed get =
        Parse({"get", "02-77-00-00-00-0A", "text37", "43", "name"});
    ASSERT_TRUE(get.outcome.invocation);
    const auto& read =
        *RequestOf<peer::ReadRecordsRequest>(*get.outcome.invocation);
    EXPECT_EQ(read.device.mac, 0x02770000000Aull);
    EXPECT_EQ(read.types, (std::vector<uint8_t>{37, 43, 34}));
    EXPECT_EQ(read.device.timeout, std::chrono::seconds(1));
    EXPECT_EQ(read.device.retries, 2);

    // supports takes a command word ("set-ip" is 4) or any number up to 4294967295. One more than
    // that is refused in the table.
    const auto supported = [](const std::string& command) {
        return RequestOf<peer::SupportRequest>(
                   *Parse({"supports", DeviceMac, command}).outcome.invocation)
            ->command;
    };
    EXPECT_EQ(supported("set-ip"), 4u);
    EXPECT_EQ(supported("4294967295"), 4294967295u);

    // --interval 0 is allowed and gives a zero duration; --retries 0 gives no retries.
    const Parsed ping = Parse({"ping", DeviceMac, "--count", "3", "--interval",
                               "0", "--retries", "0"});
    const auto& pings = *RequestOf<peer::PingRequest>(*ping.outcome.invocation);
    EXPECT_EQ(pings.count, 3);
    EXPECT_EQ(pings.interval, peer::Clock::duration::zero());
    EXPECT_EQ(pings.device.retries, 0);
}

// "--password-file -" takes only the first line of stdin, without its CR LF. set-ip defaults to no
// retries, extra 0 and no name.
TEST(CommandLine, SetIpSettingsAndCredentials) {
    const Parsed fixed =
        Parse({"set-ip", DeviceMac, "--address", "10.77.0.50", "--netmask",
               "255.255.0.0", "--gateway", "10.77.0.1", "--settings-text",
               "lab", "--user", "admin", "--password-file", "-"},
              "s3cret\r\nignored\n");
    ASSERT_TRUE(fixed.outcome.invocation) << fixed.err;
    const auto& run =
        *RequestOf<peer::SettingsRequest>(*fixed.outcome.invocation);
    EXPECT_FALSE(run.notify);
    EXPECT_EQ(run.address, 0x0A4D0032u);
    EXPECT_FALSE(run.settings.automatic);
    EXPECT_EQ(run.settings.netmask, 0xFFFF0000u);
    EXPECT_EQ(run.settings.gateway, 0x0A4D0001u);
    EXPECT_EQ(run.settings.extra, 0u);
    EXPECT_EQ(run.settings.text, "lab");
    EXPECT_FALSE(run.name);
    ASSERT_TRUE(run.credentials);
    EXPECT_EQ(run.credentials->user, "admin");
    EXPECT_EQ(run.credentials->password,
              "s3cret");               // first line, without CR LF
    EXPECT_EQ(run.device.retries, 0);  // not repeated unless asked

    // --dhcp sets automatic and leaves the address unset. --notify and --name are passed through.
    const Parsed dhcp =
        Parse({"set-ip", DeviceMac, "--dhcp", "--notify", "--name", "eth1"});
    ASSERT_TRUE(dhcp.outcome.invocation);
    const auto& automatic =
        *RequestOf<peer::SettingsRequest>(*dhcp.outcome.invocation);
    EXPECT_TRUE(automatic.settings.automatic);
    EXPECT_FALSE(automatic.address);
    EXPECT_TRUE(automatic.notify);
    EXPECT_EQ(automatic.name, "eth1");
    EXPECT_FALSE(automatic.credentials);

    // An address with its prefix length, a MAC without separators.
    const Parsed cidr = Parse({"set-ip", "0277.0000.0001", "--address",
                               "172.31.5.50/24", "--netmask", "24"});
    ASSERT_TRUE(cidr.outcome.invocation) << cidr.err;
    const auto& typed =
        *RequestOf<peer::SettingsRequest>(*cidr.outcome.invocation);
    EXPECT_EQ(typed.device.mac, 0x027700000001ull);
    EXPECT_EQ(typed.address, 0xAC1F0532u);
    EXPECT_EQ(typed.settings.netmask, 0xFFFFFF00u);

    // 62 characters is the longest password accepted; 63 is refused in the table.
    const std::string longest(62, 'p');
    EXPECT_TRUE(
        Parse({"action", DeviceMac, "--user", "u", "--password", longest})
            .outcome.invocation);
}

// --timeout 1.5 becomes a 1500 ms duration for watch. With neither --count nor --timeout, both
// stay empty and the watch has no end.
TEST(CommandLine, WatchStopsAfterCountOrDuration) {
    const Parsed parsed =
        Parse({"watch", "--count", "2", "--timeout", "1.5", "--json"});
    ASSERT_TRUE(parsed.outcome.invocation);
    const auto& run =
        *RequestOf<peer::WatchRequest>(*parsed.outcome.invocation);
    EXPECT_EQ(run.count, 2);
    EXPECT_EQ(run.duration, std::chrono::milliseconds(1500));
    const Parsed forever = Parse({"watch"});
    const auto& endless =
        *RequestOf<peer::WatchRequest>(*forever.outcome.invocation);
    EXPECT_FALSE(endless.duration);
    EXPECT_FALSE(endless.count);
}

}  // namespace
