// Flags, the configuration file and how they combine; every bad value is
// one line that names its flag or key.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "tests/namerd/TempFolder.h"
#include "tools/namerd/CommandLine.h"
#include "tools/namerd/ConfigFile.h"

namespace namerd {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Renders each service as NAME=PORT so lists compare as strings in order; a service named "a=b"
// shows as "a=b=65535".
std::vector<std::string> Names(const std::vector<ServiceEntry>& services) {
    std::vector<std::string> names;
    for (const ServiceEntry& s : services)
        names.push_back(s.name + "=" + std::to_string(s.port));
    return names;
}

// check gets the parsed options and sets its own expectations, so each case tests only the fields
// it names.
struct GoodCase {
    const char* name;
    std::vector<std::string> arguments;
    std::function<void(const DaemonOptions&)> check;
};

class GoodCommandLineTest : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodCommandLineTest, Serves) {
    const CommandLine command = ParseCommandLine(GetParam().arguments);
    // On a wrong action the parser's text is printed, since that is where its error line is.
    ASSERT_EQ(command.action, Action::Serve) << command.text;
    GetParam().check(command.options);
}

// Defaults: no interfaces, no MAC and no text39, device type and subtype 0, text37 "namerd",
// text38 the build's version, no services, users file or hooks, a 10-second hook timeout and
// verbose off.
INSTANTIATE_TEST_SUITE_P(
    Flags, GoodCommandLineTest,
    ::testing::ValuesIn(std::vector<GoodCase>{
        {"Defaults",
         {},
         [](const DaemonOptions& o) {
             EXPECT_TRUE(o.interfaces.empty());
             EXPECT_FALSE(o.mac);
             EXPECT_EQ(o.deviceType, 0);
             EXPECT_EQ(o.deviceSubtype, 0);
             EXPECT_EQ(o.text37, "namerd");
             EXPECT_EQ(o.text38, NAMERD_VERSION);
             EXPECT_FALSE(o.text39);
             EXPECT_EQ(o.text40, "Linux reference host");
             EXPECT_TRUE(o.services.empty());
             EXPECT_TRUE(o.usersFile.empty());
             EXPECT_TRUE(o.settingsHook.empty());
             EXPECT_TRUE(o.hostHook.empty());
             EXPECT_EQ(o.hookTimeout, std::chrono::seconds(10));
             EXPECT_FALSE(o.verbose);
         }},
        {"InterfacesKeepTheirOrder",
         {"--interface", "eth1", "--interface", "lo"},
         [](const DaemonOptions& o) {
             EXPECT_THAT(o.interfaces, ElementsAre("eth1", "lo"));
         }},
        {"MacInEitherCase",
         {"--mac", "00:1A:2b:3C:4d:5E"},
         [](const DaemonOptions& o) { EXPECT_EQ(o.mac, 0x001A2B3C4D5Eu); }},
        // The same address forms as the peer tool takes.
        {"MacWithDashes",
         {"--mac", "00-11-22-33-44-55"},
         [](const DaemonOptions& o) { EXPECT_EQ(o.mac, 0x001122334455u); }},
        {"TypeBounds",
         {"--type", "255", "--subtype", "0"},
         [](const DaemonOptions& o) {
             // 255 and 0 are the extremes accepted; 256 and -1 are rejected among the bad cases.
             EXPECT_EQ(o.deviceType, 255);
             EXPECT_EQ(o.deviceSubtype, 0);
         }},
        {"TextsAtTheirLimits",
         {"--text37", std::string(15, 'a'), "--text38", std::string(15, 'b'),
          "--text39", std::string(31, 'c'), "--text40", std::string(63, 'd')},
         [](const DaemonOptions& o) {
             // The limits are 15, 15, 31 and 63 characters, and one character more is a usage
             // error.
             EXPECT_EQ(o.text37, std::string(15, 'a'));
             EXPECT_EQ(o.text38, std::string(15, 'b'));
             EXPECT_EQ(o.text39, std::string(31, 'c'));
             EXPECT_EQ(o.text40, std::string(63, 'd'));
         }},
        {"EmptyText39StaysEmpty",
         {"--text39", ""},
         [](const DaemonOptions& o) { EXPECT_EQ(o.text39, ""); }},
        {"ServicesInOrder",
         {"--service", "http=80", "--service", "a=b=65535", "--service", "z=0"},
         [](const DaemonOptions& o) {
             // A name may hold '=': the rendering "a=b=65535" needs name "a=b" with port 65535,
             // and ports 0 and 65535 are both accepted.
             EXPECT_THAT(Names(o.services),
                         ElementsAre("http=80", "a=b=65535", "z=0"));
         }},
        {"HookTimeoutInFractions",
         {"--hook-timeout", "0.25"},
         [](const DaemonOptions& o) {
             // The timeout is a decimal number of seconds: 0.25 becomes 250 ms.
             EXPECT_EQ(o.hookTimeout, std::chrono::milliseconds(250));
         }},
        {"HookTimeoutLongest",
         {"--hook-timeout", "3600"},
         [](const DaemonOptions& o) {
             // 3600 seconds is the largest accepted; 3601 and 0 are rejected below.
             EXPECT_EQ(o.hookTimeout, std::chrono::hours(1));
         }},
        {"UsersPathResolved",
         {"--users", "/etc/../etc/passwd"},
         [](const DaemonOptions& o) { EXPECT_EQ(o.usersFile, "/etc/passwd"); }},
        {"HooksThatAreExecutable",
         {"--settings-hook", "/bin/true", "--host-hook", "/bin/false"},
         [](const DaemonOptions& o) {
             // Hook paths are stored in canonical form, so the expected values go through
             // filesystem::canonical rather than the text given.
             EXPECT_EQ(o.settingsHook,
                       std::filesystem::canonical("/bin/true").string());
             EXPECT_EQ(o.hostHook,
                       std::filesystem::canonical("/bin/false").string());
         }},
        {"Verbose",
         {"--verbose"},
         [](const DaemonOptions& o) { EXPECT_TRUE(o.verbose); }},
    }),
    [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* message;  // a fragment of the one error line
};

class BadCommandLineTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadCommandLineTest, FailsWithOneLine) {
    // A usage error is one line holding the fragment; the newline check rejects any message that
    // spans lines.
    const CommandLine command = ParseCommandLine(GetParam().arguments);
    ASSERT_EQ(command.action, Action::UsageError);
    EXPECT_THAT(command.text, HasSubstr(GetParam().message));
    EXPECT_EQ(command.text.find('\n'), std::string::npos) << command.text;
}

// Paths checked on disk report the system's error text after the path, as in "No such file or
// directory"; a host hook that is not executable, a device or a folder is refused.
INSTANTIATE_TEST_SUITE_P(
    Flags, BadCommandLineTest,
    ::testing::ValuesIn(std::vector<BadCase>{
        {"UnknownFlag", {"--colour"}, "--colour"},
        {"StrayArgument", {"eth0"}, "eth0"},
        {"MissingValue", {"--type"}, "--type"},
        {"RepeatedSingleFlag", {"--type", "1", "--type", "2"}, "--type"},
        {"TypeTooLarge",
         {"--type", "256"},
         "--type: must be a number from 0 to 255"},
        {"TypeNegative", {"--type", "-1"}, "--type"},
        {"TypeInHex", {"--subtype", "0x10"}, "--subtype: must be a number"},
        {"MacTooShort",
         {"--mac", "00:11:22:33:44"},
         "--mac: expected XX:XX:XX:XX:XX:XX"},
        {"MacWithMixedSeparators", {"--mac", "00-11:22-33:44-55"}, "--mac"},
        {"MacNotHex", {"--mac", "00:11:22:33:44:5g"}, "--mac"},
        {"MacAllZeros",
         {"--mac", "00:00:00:00:00:00"},
         "--mac: all zeros is no hardware address"},
        {"Text37TooLong",
         {"--text37", std::string(16, 'a')},
         "--text37: longer than 15 characters"},
        {"Text38TooLong",
         {"--text38", std::string(16, 'a')},
         "--text38: longer than 15"},
        {"Text39TooLong",
         {"--text39", std::string(32, 'a')},
         "--text39: longer than 31"},
        {"Text40TooLong",
         {"--text40", std::string(64, 'a')},
         "--text40: longer than 63"},
        {"ServiceWithoutPort",
         {"--service", "http"},
         "--service: expected NAME=PORT"},
        {"ServiceWithoutName",
         {"--service", "=80"},
         "--service: the name must have"},
        {"ServiceNameTooLong",
         {"--service", std::string(64, 'n') + "=1"},
         "--service: the name"},
        {"ServicePortTooLarge",
         {"--service", "http=65536"},
         "--service: the port must be"},
        {"ServicePortNotNumber",
         {"--service", "http=eighty"},
         "--service: the port"},
        {"ServiceTwice",
         {"--service", "http=80", "--service", "http=81"},
         "http is given twice"},
        {"InterfaceTwice",
         {"--interface", "eth0", "--interface", "eth0"},
         "eth0 is given twice"},
        {"InterfaceWithSlash",
         {"--interface", "../x"},
         "--interface: not an interface name"},
        {"InterfaceTooLong",
         {"--interface", std::string(16, 'e')},
         "--interface"},
        {"HookTimeoutZero", {"--hook-timeout", "0"}, "--hook-timeout: must be"},
        {"HookTimeoutTooLong", {"--hook-timeout", "3601"}, "--hook-timeout"},
        {"HookTimeoutNotNumber", {"--hook-timeout", "ten"}, "--hook-timeout"},
        {"HookTimeoutNegative", {"--hook-timeout", "-1"}, "--hook-timeout"},
        {"SettingsHookMissing",
         {"--settings-hook", "/nonexistent/apply"},
         "--settings-hook: /nonexistent/apply: No such file or directory"},
        {"UsersMissing",
         {"--users", "/nonexistent/users"},
         "--users: /nonexistent/users: No such file or directory"},
        {"HostHookNotExecutable",
         {"--host-hook", "/proc/version"},
         "--host-hook"},
        {"HostHookIsADevice", {"--host-hook", "/dev/null"}, "--host-hook"},
        {"HostHookIsAFolder", {"--host-hook", "/bin"}, "--host-hook"},
        {"ConfigMissing",
         {"--config", "/nonexistent/namerd.json"},
         "config /nonexistent/namerd.json: cannot read"},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// --help lists --hash-password and the text limits; --version prints "namerd", the version and a
// single newline.
TEST(CommandLineTest, HelpAndVersionArePrinted) {
    const CommandLine help = ParseCommandLine({"--help"});
    EXPECT_EQ(help.action, Action::ShowText);
    EXPECT_THAT(help.text, HasSubstr("--hash-password"));
    EXPECT_THAT(help.text,
                HasSubstr("text37 and text38 at most 15 characters"));
    const CommandLine version = ParseCommandLine({"--version"});
    EXPECT_EQ(version.action, Action::ShowText);
    EXPECT_EQ(version.text, std::string("namerd ") + NAMERD_VERSION + "\n");
}

// --hash-password with no user hashes for "admin"; the argument after it names the user instead.
TEST(CommandLineTest, HashPasswordUserDefaultsToAdmin) {
    EXPECT_EQ(ParseCommandLine({"--hash-password"}).user, "admin");
    const CommandLine named = ParseCommandLine({"--hash-password", "operator"});
    EXPECT_EQ(named.action, Action::HashPassword);
    EXPECT_EQ(named.user, "operator");
}

class ConfigFileTest : public ::testing::Test {
protected:
    // Writes the JSON into the temporary folder and puts --config and its path before the other
    // flags, so those flags can override keys from the file.
    CommandLine Parse(const std::string& json,
                      std::vector<std::string> flags = {}) {
        flags.insert(flags.begin(),
                     {"--config", folder.Write("namerd.json", json)});
        return ParseCommandLine(flags);
    }

    TempFolder folder;
};

// Numbers may also come as strings ("subtype": "9"); users and the settings hook are given
// relative names that resolve inside the folder, while host-hook is absolute.
TEST_F(ConfigFileTest, EveryKeyIsRead) {
    folder.Write("users", "");
    // Mode 0755 makes both hooks executable, so the hook check accepts them.
    folder.Write("apply", "#!/bin/sh\n", 0755);
    folder.Write("host", "#!/bin/sh\n", 0755);
    const CommandLine command = Parse(R"({
        "interface": ["eth1", "eth0"], "mac": "02:00:00:00:00:07",
        "type": 7, "subtype": "9",
        "text37": "a", "text38": "b", "text39": "c", "text40": "d",
        "service": ["http=80", "ssh=22"],
        "users": "users", "settings-hook": "apply", "host-hook": "/bin/true",
        "hook-timeout": 2.5, "verbose": true })");
    ASSERT_EQ(command.action, Action::Serve) << command.text;
    const DaemonOptions& o = command.options;
    EXPECT_THAT(o.interfaces, ElementsAre("eth1", "eth0"));
    EXPECT_EQ(o.mac, 0x020000000007u);
    EXPECT_EQ(o.deviceType, 7);
    EXPECT_EQ(o.deviceSubtype, 9);
    EXPECT_EQ(o.text37 + o.text38 + *o.text39 + o.text40, "abcd");
    EXPECT_THAT(Names(o.services), ElementsAre("http=80", "ssh=22"));
    // Relative paths are taken from the configuration file's folder.
    EXPECT_EQ(o.usersFile, folder.Path("users"));
    EXPECT_EQ(o.settingsHook, folder.Path("apply"));
    EXPECT_EQ(o.hostHook, std::filesystem::canonical("/bin/true").string());
    EXPECT_EQ(o.hookTimeout, std::chrono::milliseconds(2500));
    EXPECT_TRUE(o.verbose);
}

// A flag replaces the file's value for its key only: the interface list becomes "c" alone, not
// appended, while subtype and service keep the file's values; a single string also serves for a
// list key.
TEST_F(ConfigFileTest, FlagsOverrideTheFileKeyByKey) {
    const CommandLine command = Parse(
        R"({"type": 3, "subtype": 4, "interface": ["a", "b"], "service": "x=1"})",
        {"--type", "5", "--interface", "c"});
    ASSERT_EQ(command.action, Action::Serve) << command.text;
    EXPECT_EQ(command.options.deviceType, 5);
    EXPECT_EQ(command.options.deviceSubtype, 4);
    EXPECT_THAT(command.options.interfaces, ElementsAre("c"));
    EXPECT_THAT(Names(command.options.services), ElementsAre("x=1"));
}

// A file of exactly ConfigFileMax bytes, padded with spaces, is accepted; one byte more gives the
// size message naming 65536, not a JSON error.
TEST_F(ConfigFileTest, LargerFilesAreRefusedUnread) {
    const std::string json = R"({"verbose": true})";
    const CommandLine largest =
        Parse(json + std::string(ConfigFileMax - json.size(), ' '));
    EXPECT_EQ(largest.action, Action::Serve) << largest.text;
    const CommandLine tooLarge =
        Parse(json + std::string(ConfigFileMax - json.size() + 1, ' '));
    EXPECT_EQ(tooLarge.action, Action::UsageError);
    EXPECT_EQ(tooLarge.text, "config " + folder.Path("namerd.json") +
                                 ": larger than 65536 bytes");
}

struct BadConfigCase {
    const char* name;
    const char* json;
    const char* message;
};

class BadConfigFileTest : public ConfigFileTest,
                          public ::testing::WithParamInterface<BadConfigCase> {
};

// Every file error starts with "config", the file's path and a colon, then the key's own message,
// all on one line.
TEST_P(BadConfigFileTest, FailsWithOneLineNamingTheFile) {
    const CommandLine command = Parse(GetParam().json);
    ASSERT_EQ(command.action, Action::UsageError);
    EXPECT_THAT(command.text,
                HasSubstr("config " + folder.Path("namerd.json") + ": "));
    EXPECT_THAT(command.text, HasSubstr(GetParam().message));
    EXPECT_EQ(command.text.find('\n'), std::string::npos) << command.text;
}

// The file takes the flag names as keys, except config itself; a single-value key refuses a list,
// and null, objects or numbers where strings are expected are an "unsupported value".
INSTANTIATE_TEST_SUITE_P(
    Files, BadConfigFileTest,
    ::testing::ValuesIn(std::vector<BadConfigCase>{
        {"NotJson", "{\"type\": 3,}", "not valid JSON"},
        {"Empty", "", "not valid JSON"},
        {"NotAnObject", "[1, 2]", "must hold a JSON object"},
        {"UnknownKey", R"({"colour": "red"})", "unknown key \"colour\""},
        {"ConfigKeyInsideTheFile", R"({"config": "other.json"})",
         "unknown key \"config\""},
        {"ValueOutOfRange", R"({"type": 300})",
         "\"type\": must be a number from 0 to 255"},
        {"NegativeNumber", R"({"subtype": -1})",
         "\"subtype\": must be a number"},
        {"ListForSingleValue", R"({"mac": ["02:00:00:00:00:01"]})",
         "\"mac\": takes one value"},
        {"NumberInList", R"({"service": [80]})",
         "\"service\": unsupported value 80"},
        {"ObjectValue", R"({"users": {"file": "u"}})",
         "\"users\": unsupported value"},
        {"NullValue", R"({"text37": null})",
         "\"text37\": unsupported value null"},
        {"VerboseNotBoolean", R"({"verbose": "yes"})",
         "\"verbose\": must be true or false"},
        {"TextTooLong", R"({"text37": "0123456789abcdef"})",
         "\"text37\": longer than 15"},
    }),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace namerd
