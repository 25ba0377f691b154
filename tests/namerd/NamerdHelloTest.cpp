// The hello namerd's library sends has the size namerd works out before
// the start, and services that would make it larger than a device takes in
// are refused.  Runs only inside a private network namespace
// (NetnsTestMain.cpp).
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "tests/namerd/RunningNamerd.h"
#include "tools/namerd/CommandLine.h"
#include "tools/namerd/DeviceDescription.h"
#include "tools/namerd/HelloSize.h"

namespace {

using namespace namerd_test;
using ::testing::HasSubstr;

const std::vector<std::string> BaseArguments = {
    "--interface", "lo", "--mac", "02:00:00:00:00:01", "--text39", "shelf-7"};

std::vector<std::string> WithServices(size_t count) {
    std::vector<std::string> arguments = BaseArguments;
    for (size_t i = 0; i < count; ++i) {
        arguments.push_back("--service");
        arguments.push_back("service-" + std::to_string(10000 + i) + "=1");
    }
    return arguments;
}

// The size namerd works out for the hello of lo with these arguments.
size_t ExpectedHelloSize(const std::vector<std::string>& arguments) {
    const namerd::CommandLine command = namerd::ParseCommandLine(arguments);
    const DeviceInfo device = namerd::MakeDeviceInfo(
        command.options, *command.options.mac, *command.options.text39);
    const InterfaceInfo lo = namerd::MakeInterfaceInfo(
        {"lo", 0x7F000001, 0xFF000000, true, true}, 0);
    return namerd::HelloSize(device, lo, command.options.services);
}

// The most services of this test's kind that fit a hello.
size_t MostServicesThatFit() {
    size_t count = 0;
    while (ExpectedHelloSize(WithServices(count + 1)) <= namerd::HelloMax)
        ++count;
    return count;
}

// Sends a query (command 2, no records) to the device and returns the
// size of the hello that answers it, 0 without one.
size_t HelloSizeOnTheWire() {
    const int peer = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(peer, reinterpret_cast<sockaddr*>(&address), sizeof address);
    timeval wait{5, 0};
    setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    const uint8_t query[] = {0x5A, 0x59, 0x4C, 0x52, 0x04,
                             0x00, 0x02, 0x00, 0x00};
    address.sin_port = htons(1069);
    sendto(peer, query, sizeof query, 0, reinterpret_cast<sockaddr*>(&address),
           sizeof address);
    std::vector<uint8_t> answer(65536);
    ssize_t got;
    // Command 1, a hello; anything else is not the answer.
    while ((got = recv(peer, answer.data(), answer.size(), 0)) > 0 &&
           (got < 7 || answer[6] != 0x01)) {
    }
    close(peer);
    return got > 0 ? static_cast<size_t>(got) : 0;
}

struct HelloCase {
    const char* name;
    bool fullest;  // as many services as fit, else none
};

class NamerdHelloTest : public ::testing::TestWithParam<HelloCase> {};

TEST_P(NamerdHelloTest, HasTheSizeWorkedOutBeforeTheStart) {
    const std::vector<std::string> arguments =
        GetParam().fullest ? WithServices(MostServicesThatFit())
                           : BaseArguments;
    const size_t expected = ExpectedHelloSize(arguments);
    ASSERT_LE(expected, namerd::HelloMax);
    RunningNamerd namerd(arguments);
    ASSERT_TRUE(namerd.WaitForLine("namerd: boot-up complete", BootUpLimit))
        << namerd.text();
    EXPECT_EQ(HelloSizeOnTheWire(), expected);
    kill(namerd.pid(), SIGTERM);
    EXPECT_EQ(namerd.WaitForExit(StopLimit), 0);
}

INSTANTIATE_TEST_SUITE_P(Services, NamerdHelloTest,
                         ::testing::ValuesIn(std::vector<HelloCase>{
                             {"None", false}, {"AsManyAsFit", true}}),
                         [](const auto& info) {
                             return std::string(info.param.name);
                         });

TEST(NamerdServiceLimitTest, OneServiceMoreThanFitsIsRefused) {
    const size_t count = MostServicesThatFit() + 1;
    RunningNamerd namerd(WithServices(count));
    EXPECT_EQ(namerd.WaitForExit(StopLimit), 2);
    EXPECT_THAT(
        namerd.text(),
        HasSubstr("namerd: the " + std::to_string(count) +
                  " services make the hello of lo " +
                  std::to_string(ExpectedHelloSize(WithServices(count))) +
                  " bytes, more than the 8192 a device takes in; publish fewer "
                  "or shorter ones\n"));
    EXPECT_THAT(namerd.text(), ::testing::Not(HasSubstr("boot-up complete")));
}

}  // namespace
