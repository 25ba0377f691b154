// namerd started for real: it opens the library's sockets and broadcasts,
// so this binary runs only inside the private network namespace that
// scripts/netns-run makes (see NetnsTestMain.cpp).
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <fstream>

#include "tests/namerd/RunningNamerd.h"
#include "tests/namerd/TempFolder.h"

namespace {

using ::testing::HasSubstr;
using namespace namerd_test;

struct Case {
    const char* name;
    // The placeholder "USERS" is replaced by the path of a users file made in the test's folder.
    std::vector<std::string> arguments;
    int stopSignal;
    // The line expected after the signal, naming the signal that was received.
    const char* stopLine;
};

class NamerdRunTest : public ::testing::TestWithParam<Case> {};

TEST_P(NamerdRunTest, BootsUpAndStopsCleanlyOnASignal) {
    TempFolder folder;
    // A users file holding only a comment line, so --users has a readable file that names nobody.
    folder.Write("users", "# nobody yet\n");
    std::vector<std::string> arguments = GetParam().arguments;
    for (std::string& a : arguments)
        if (a == "USERS") a = folder.Path("users");
    RunningNamerd namerd(arguments);
    ASSERT_GT(namerd.pid(), 0);
    // Boot-up is awaited first so that the signal reaches a running daemon and not one still
    // starting. Exit status 0 and "namerd: stopped" are then both required.
    ASSERT_TRUE(namerd.WaitForLine("namerd: boot-up complete", BootUpLimit))
        << namerd.text();
    kill(namerd.pid(), GetParam().stopSignal);
    EXPECT_EQ(namerd.WaitForExit(StopLimit), 0) << namerd.text();
    EXPECT_THAT(namerd.text(), HasSubstr(GetParam().stopLine));
    EXPECT_THAT(namerd.text(), HasSubstr("namerd: stopped\n"));
}

// PlainOnLoopback stops on SIGTERM. EverythingConfigured adds a service, the users file, both
// hooks as /bin/true and --verbose, and stops on SIGINT, so each stop signal is tried once.
INSTANTIATE_TEST_SUITE_P(
    Runs, NamerdRunTest,
    ::testing::ValuesIn(std::vector<Case>{
        {"PlainOnLoopback",
         {"--interface", "lo", "--mac", "02:00:00:00:00:01"},
         SIGTERM,
         "namerd: received SIGTERM, stopping\n"},
        {"EverythingConfigured",
         {"--interface", "lo", "--mac", "02:00:00:00:00:01", "--service",
          "http=80", "--users", "USERS", "--settings-hook", "/bin/true",
          "--host-hook", "/bin/true", "--verbose"},
         SIGINT,
         "namerd: received SIGINT, stopping\n"},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NamerdStartTest, UnknownInterfaceIsOneLineAndStatusTwo) {
    // A name with no such interface ends namerd before boot-up, with status 2 and a single line
    // naming the option.
    RunningNamerd namerd({"--interface", "nosuch0"});
    EXPECT_EQ(namerd.WaitForExit(StopLimit), 2);
    EXPECT_THAT(namerd.text(), HasSubstr("namerd: --interface nosuch0: no such "
                                         "interface with an IPv4 address\n"));
    EXPECT_THAT(namerd.text(), ::testing::Not(HasSubstr("boot-up complete")));
}

// The namespace has only the loopback, whose hardware address is zeros.
TEST(NamerdStartTest, NoHardwareAddressIsStatusOne) {
    // Without --mac, namerd must find a hardware address itself. The expected message shows that
    // it skips the loopback, and finding nothing else it exits with status 1.
    RunningNamerd namerd({"--interface", "lo"});
    EXPECT_EQ(namerd.WaitForExit(StopLimit), 1);
    EXPECT_THAT(
        namerd.text(),
        HasSubstr(
            "namerd: no up interface other than the loopback has a "
            "hardware address that is not all zeros; give one with --mac\n"));
    EXPECT_THAT(namerd.text(), ::testing::Not(HasSubstr("boot-up complete")));
}

// This test process as namerd names it: "pid 1234 (namerd_netns_te)".
std::string ThisProcess() {
    // /proc/self/comm holds the process name cut by the kernel to 15 characters, hence the
    // "namerd_netns_te" of the example above.
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    return "pid " + std::to_string(getpid()) + " (" + name + ")";
}

struct HolderCase {
    const char* name;
    // The family and port of the socket this test binds before namerd starts.
    int family;
    uint16_t port;
};

class PortInUseTest : public ::testing::TestWithParam<HolderCase> {};

// Another program holds one of the ports: namerd names it and ends instead
// of serving nobody.
TEST_P(PortInUseTest, NamesTheHolderAndIsStatusOne) {
    const int holder = socket(GetParam().family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(holder, 0);
    sockaddr_in6 any{};  // the IPv4 one fits in it, with the port in place
    any.sin6_family = GetParam().family;
    any.sin6_port = htons(GetParam().port);
    // The length passed must match the family: sockaddr_in for IPv4, sockaddr_in6 for IPv6. The
    // zeroed address means any local address in both.
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&any),
                   GetParam().family == AF_INET ? sizeof(sockaddr_in)
                                                : sizeof(sockaddr_in6)),
              0);
    RunningNamerd namerd({"--interface", "lo", "--mac", "02:00:00:00:00:01"});
    EXPECT_EQ(namerd.WaitForExit(BootUpLimit), 1) << namerd.text();
    // The holder is closed only after namerd has exited, so the port stays taken for the whole of
    // its start.
    close(holder);
    EXPECT_THAT(namerd.text(),
                HasSubstr("namerd: cannot start: UDP port 1069 or 51069 "
                          "cannot be opened (port " +
                          std::to_string(GetParam().port) + " in use by " +
                          ThisProcess() + ")\n"));
    EXPECT_THAT(namerd.text(), ::testing::Not(HasSubstr("boot-up complete")));
}

// One IPv4 holder on 1069 and one IPv6 holder on 51069, so each port and each family is tried
// once.
INSTANTIATE_TEST_SUITE_P(Holders, PortInUseTest,
                         ::testing::ValuesIn(std::vector<HolderCase>{
                             {"Ipv4OnTheFirstPort", AF_INET, 1069},
                             {"Ipv6OnTheSecondPort", AF_INET6, 51069},
                         }),
                         [](const auto& info) {
                             return std::string(info.param.name);
                         });

// A users file that is a pipe nobody writes to keeps the start waiting;
// SIGTERM still ends it at once.
TEST(NamerdStartTest, StopSignalEndsAStartThatWaits) {
    TempFolder folder;
    ASSERT_EQ(mkfifo(folder.Path("users").c_str(), 0600), 0);
    RunningNamerd namerd({"--interface", "lo", "--mac", "02:00:00:00:00:01",
                          "--users", folder.Path("users")});
    // This line shows the start has begun, so the signal arrives while namerd waits on the pipe.
    ASSERT_TRUE(namerd.WaitForLine("namerd: starting, version " NAMERD_VERSION,
                                   BootUpLimit))
        << namerd.text();
    kill(namerd.pid(), SIGTERM);
    // The status is 128 plus the signal number, 128 + 15 = 143 for SIGTERM, unlike the 0 of a stop
    // after boot-up. The 5 s limit checks that the stop comes promptly.
    EXPECT_EQ(namerd.WaitForExit(std::chrono::seconds(5)), 128 + SIGTERM)
        << namerd.text();
}

TEST(NamerdStartTest, NoInterfaceButTheLoopbackIsStatusOne) {
    // With no arguments at all, namerd looks for an up IPv4 interface itself. The namespace offers
    // only the loopback, so it exits with status 1.
    RunningNamerd namerd({});
    EXPECT_EQ(namerd.WaitForExit(StopLimit), 1);
    EXPECT_THAT(namerd.text(),
                HasSubstr("no up IPv4 interface other than the loopback"));
}

}  // namespace
