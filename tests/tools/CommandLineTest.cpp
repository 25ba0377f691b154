// The command line: what is refused as a usage error (exit 2, one line on
// stderr), and what the accepted forms turn into.
#include <gtest/gtest.h>

#include <sstream>

#include "tools/namer/CommandLine.h"

namespace {

using peer::Invocation;

struct Parsed {
    peer::ParseOutcome outcome;
    std::string out;
    std::string err;
};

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

TEST_P(UsageErrors, ExitTwoWithOneClearLine) {
    const Parsed parsed = Parse(GetParam().args);
    EXPECT_FALSE(parsed.outcome.invocation);
    EXPECT_EQ(parsed.outcome.exitCode, peer::ExitUsage);
    EXPECT_EQ(parsed.err.rfind("namer: ", 0), 0u) << parsed.err;
    EXPECT_EQ(std::count(parsed.err.begin(), parsed.err.end(), '\n'), 2)
        << parsed.err;  // message + hint
    EXPECT_TRUE(parsed.out.empty());
}

const std::string kMac = "02:77:00:00:00:01";
const std::string kLongText(63, 'x');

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
        {"NegativeRetries", {"ping", kMac, "--retries", "-1"}},
        {"GetWithoutTypes", {"get", kMac}},
        {"GetUnknownTypeWord", {"get", kMac, "colour"}},
        {"GetTypeAbove255", {"get", kMac, "256"}},
        {"SetIpWithoutSettings", {"set-ip", kMac}},
        {"SetIpDhcpAndAddress",
         {"set-ip", kMac, "--dhcp", "--address", "10.77.0.50", "--netmask",
          "255.255.0.0"}},
        {"SetIpAddressWithoutNetmask",
         {"set-ip", kMac, "--address", "10.77.0.50"}},
        {"SetIpGatewayWithDhcp",
         {"set-ip", kMac, "--dhcp", "--gateway", "10.77.0.1"}},
        {"SetIpUserWithoutPassword",
         {"set-ip", kMac, "--dhcp", "--user", "admin"}},
        {"SetIpPasswordWithoutUser",
         {"set-ip", kMac, "--dhcp", "--password", "pw"}},
        {"SetIpTwoPasswordSources",
         {"set-ip", kMac, "--dhcp", "--user", "a", "--password", "p",
          "--password-file", "-"}},
        {"SetIpPasswordTooLong",
         {"set-ip", kMac, "--dhcp", "--user", "a", "--password", kLongText}},
        {"SetIpNameTooLong",
         {"set-ip", kMac, "--dhcp", "--name", kLongText + "y"}},
        {"SetIpSettingsTextTooLong",
         {"set-ip", kMac, "--dhcp", "--settings-text", std::string(256, 't')}},
        {"SetIpUnreadablePasswordFile",
         {"set-ip", kMac, "--dhcp", "--user", "a", "--password-file",
          "/nonexistent/namer-password"}},
        {"SupportsBadCommand", {"supports", kMac, "reboot"}},
        {"SupportsCommandTooLarge", {"supports", kMac, "4294967296"}},
        {"WatchHasNoTarget", {"watch", "--target", "10.77.0.10"}},
        // Times beyond any use would overflow the clock's duration.
        {"TimeoutHuge", {"discover", "--timeout", "1e20"}},
        {"TimeoutNotFinite", {"ping", kMac, "--timeout", "inf"}},
        {"TimeoutNotANumber", {"ping", kMac, "--timeout", "nan"}},
        {"IntervalHuge", {"ping", kMac, "--interval", "1e20"}},
        {"DurationHuge", {"watch", "--duration", "1e19"}},
        {"WaitHuge", {"set-ip", kMac, "--dhcp", "--wait", "1e19"}},
        {"PasswordFileIsADirectory",
         {"action", kMac, "--user", "a", "--password-file", "/"}},
        // Settings that cannot work are not sent.
        {"SetIpNetmaskWithAHole",
         {"set-ip", kMac, "--address", "10.77.0.50", "--netmask",
          "255.0.255.0"}},
        {"SetIpNetworkAddress",
         {"set-ip", kMac, "--address", "10.77.0.0", "--netmask",
          "255.255.255.0"}},
        {"JsonAndCsv", {"discover", "--json", "--format", "csv"}},
        {"UnknownFormat", {"discover", "--format", "xml"}},
        {"PlanAsJson", {"discover", "--plan", "--format", "json"}},
        {"TableAsJson", {"watch", "--table", "--json"}},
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
         {"set-ip", kMac, "--address", "10.77.0.50", "--netmask",
          "255.255.255.0", "--gateway", "10.78.0.1"}},
    }),
    [](const testing::TestParamInfo<UsageCase>& info) {
        return info.param.name;
    });

TEST(CommandLine, ForceSendsAGatewayOutsideTheSubnetAndWaitIsKept) {
    const Parsed parsed = Parse(
        {"set-ip", kMac, "--address", "10.77.0.50", "--netmask",
         "255.255.255.0", "--gateway", "10.78.0.1", "--force", "--wait", "7.5",
         "--interface", "eth1", "--interface", "eth2", "--broadcast-reply"});
    ASSERT_TRUE(parsed.outcome.invocation) << parsed.err;
    const Invocation& run = *parsed.outcome.invocation;
    EXPECT_EQ(run.settings.gateway, 0x0A4E0001u);
    EXPECT_EQ(run.confirmWait, std::chrono::milliseconds(7500));
    EXPECT_EQ(run.interfaces, (std::vector<std::string>{"eth1", "eth2"}));
    EXPECT_TRUE(run.broadcastReply);
    EXPECT_EQ(Parse({"set-ip", kMac, "--dhcp"}).outcome.invocation->confirmWait,
              std::chrono::seconds(5));
}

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
    const Invocation& run = *plain.outcome.invocation;
    EXPECT_EQ(run.verb, peer::Verb::Discover);
    EXPECT_EQ(run.target.address, 0xFFFFFFFFu);
    EXPECT_EQ(run.target.port, 1069);
    EXPECT_EQ(run.local.port, 0);
    EXPECT_EQ(run.timeout, std::chrono::milliseconds(2500));
    EXPECT_TRUE(run.filters.empty());

    const Parsed filtered =
        Parse({"discover", "--type", "5", "--text38", "fw 1.2", "--text40", "",
               "--rounds", "3", "--timeout", "0.5", "--target", "10.77.255.255",
               "--json"});
    ASSERT_TRUE(filtered.outcome.invocation);
    const Invocation& f = *filtered.outcome.invocation;
    ASSERT_EQ(f.filters.size(), 3u);
    EXPECT_EQ(f.filters[0].type, 32);
    EXPECT_EQ(f.filters[0].value, (peer::Bytes{5, 0}));  // subtype 0: any
    EXPECT_EQ(f.filters[1].type, 38);
    EXPECT_EQ(f.filters[1].value, (peer::Bytes{'f', 'w', ' ', '1', '.', '2'}));
    EXPECT_EQ(f.filters[2].type, 40);  // an empty text is a filter too
    EXPECT_TRUE(f.filters[2].value.empty());
    EXPECT_EQ(f.rounds, 3);
    EXPECT_EQ(f.timeout, std::chrono::milliseconds(500));
    EXPECT_EQ(f.target.address, 0x0A4DFFFFu);
    EXPECT_EQ(f.format, peer::OutputFormat::Json);

    const Parsed typed = Parse({"discover", "--type", "5/7"});
    EXPECT_EQ(typed.outcome.invocation->filters[0].value, (peer::Bytes{5, 7}));
}

TEST(CommandLine, AddressedCommandsTakeMacTypesAndCommandWords) {
    const Parsed get =
        Parse({"get", "02-77-00-00-00-0A", "text37", "43", "name"});
    ASSERT_TRUE(get.outcome.invocation);
    EXPECT_EQ(get.outcome.invocation->mac, 0x02770000000Aull);
    EXPECT_EQ(get.outcome.invocation->types,
              (std::vector<uint8_t>{37, 43, 34}));
    EXPECT_EQ(get.outcome.invocation->timeout, std::chrono::seconds(1));
    EXPECT_EQ(get.outcome.invocation->retries, 2);

    const Parsed supports = Parse({"supports", kMac, "set-ip"});
    EXPECT_EQ(supports.outcome.invocation->command, 4u);
    EXPECT_EQ(
        Parse({"supports", kMac, "4294967295"}).outcome.invocation->command,
        4294967295u);

    const Parsed ping = Parse(
        {"ping", kMac, "--count", "3", "--interval", "0", "--retries", "0"});
    EXPECT_EQ(ping.outcome.invocation->count, 3);
    EXPECT_EQ(ping.outcome.invocation->interval, peer::Clock::duration::zero());
    EXPECT_EQ(ping.outcome.invocation->retries, 0);
}

TEST(CommandLine, SetIpSettingsAndCredentials) {
    const Parsed fixed =
        Parse({"set-ip", kMac, "--address", "10.77.0.50", "--netmask",
               "255.255.0.0", "--gateway", "10.77.0.1", "--settings-text",
               "lab", "--user", "admin", "--password-file", "-"},
              "s3cret\r\nignored\n");
    ASSERT_TRUE(fixed.outcome.invocation) << fixed.err;
    const Invocation& run = *fixed.outcome.invocation;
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
              "s3cret");        // first line, without CR LF
    EXPECT_EQ(run.retries, 0);  // not repeated unless asked

    const Parsed dhcp =
        Parse({"set-ip", kMac, "--dhcp", "--notify", "--name", "eth1"});
    ASSERT_TRUE(dhcp.outcome.invocation);
    EXPECT_TRUE(dhcp.outcome.invocation->settings.automatic);
    EXPECT_FALSE(dhcp.outcome.invocation->address);
    EXPECT_TRUE(dhcp.outcome.invocation->notify);
    EXPECT_EQ(dhcp.outcome.invocation->name, "eth1");
    EXPECT_FALSE(dhcp.outcome.invocation->credentials);

    const std::string longest(62, 'p');
    EXPECT_TRUE(Parse({"action", kMac, "--user", "u", "--password", longest})
                    .outcome.invocation);
}

TEST(CommandLine, WatchStopsAfterCountOrDuration) {
    const Parsed parsed =
        Parse({"watch", "--count", "2", "--timeout", "1.5", "--json"});
    ASSERT_TRUE(parsed.outcome.invocation);
    const Invocation& run = *parsed.outcome.invocation;
    EXPECT_EQ(run.watchCount, 2);
    EXPECT_EQ(run.watchDuration, std::chrono::milliseconds(1500));
    const Parsed forever = Parse({"watch"});
    EXPECT_FALSE(forever.outcome.invocation->watchDuration);
    EXPECT_FALSE(forever.outcome.invocation->watchCount);
}

}  // namespace
