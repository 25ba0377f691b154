// namerd follows an address change under it, as a DHCP client makes one:
// its hellos carry the new address within seconds, without a restart of
// namerd, and it tells the service manager what it announces.
//
// Runs only inside a private network namespace (NetnsTestMain.cpp).  The
// peer lives in a second namespace, held by a child process, joined to
// this one by a veth pair; both end with the test.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "tests/namerd/RunningNamerd.h"
#include "tests/namerd/TempFolder.h"

namespace {

using namespace namerd_test;
using ::testing::HasSubstr;

constexpr const char* DeviceMac = "02:00:00:00:00:05";

// A child process in a network namespace of its own, for the peer; killed,
// and its namespace with it, when the test ends.
class PeerNamespace {
public:
    PeerNamespace() {
        int ready[2];
        if (pipe(ready) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            const char done = unshare(CLONE_NEWNET) == 0 ? 'y' : 'n';
            if (write(ready[1], &done, 1) == 1 && done == 'y') pause();
            _exit(0);
        }
        close(ready[1]);
        char done = 'n';
        ok_ = pid_ > 0 && read(ready[0], &done, 1) == 1 && done == 'y';
        close(ready[0]);
    }
    ~PeerNamespace() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    bool ok() const { return ok_; }
    pid_t pid() const { return pid_; }
    // `command` as run inside the namespace.
    std::string Inside(const std::string& command) const {
        return "nsenter --net=/proc/" + std::to_string(pid_) + "/ns/net " +
               command;
    }

private:
    pid_t pid_ = -1;
    bool ok_ = false;
};

// The standard output of a shell command.
std::string Output(const std::string& command) {
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return text;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, got);
    pclose(pipe);
    return text;
}

// The address that the device's hello carries, heard by `namer discover`
// in the peer's namespace; empty when it did not answer.  The window is
// cut to 1.5 s: a device answers within 1 s.
std::string DiscoveredAddress(const PeerNamespace& peer) {
    const auto found = nlohmann::json::parse(
        Output(peer.Inside(std::string(NAMER_PATH) +
                           " discover --json --interface fw1 --timeout 1.5")),
        nullptr, false);
    if (found.is_discarded()) return {};
    for (const auto& device : found.value("devices", nlohmann::json::array()))
        if (device.value("mac", "") == DeviceMac)
            return device.value("address", "");
    return {};
}

// Discovers until the device's hello carries `address` or `limit` has
// passed; the address heard last.
std::string HearAddress(const PeerNamespace& peer, const std::string& address,
                        Clock::duration limit) {
    const auto deadline = Clock::now() + limit;
    std::string heard;
    while (heard != address && Clock::now() < deadline)
        heard = DiscoveredAddress(peer);
    return heard;
}

int MillisecondsSince(Clock::time_point start) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() -
                                                              start)
            .count());
}

// A stand-in for the service manager's notification socket.
class NotifySocket {
public:
    explicit NotifySocket(const std::string& path) : path_(path) {
        socket_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        timeval wait{0, 200000};
        setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    }
    ~NotifySocket() { close(socket_); }
    // Every message received so far, each followed by "|".
    const std::string& Messages() {
        char buffer[4096];
        ssize_t got;
        while ((got = recv(socket_, buffer, sizeof buffer, 0)) > 0)
            messages_.append(buffer, static_cast<size_t>(got)) += "|";
        return messages_;
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    int socket_ = -1;
    std::string messages_;
};

TEST(NamerdFollowTest, HellosCarryTheNewAddressSoonAfterAChange) {
    PeerNamespace peer;
    ASSERT_TRUE(peer.ok());
    const std::string pid = std::to_string(peer.pid());
    ASSERT_EQ(std::system(("ip link add fw0 type veth peer name fw1 && "
                           "ip link set fw1 netns " +
                           pid +
                           " && ip addr add 10.0.0.5/24 dev fw0 && "
                           "ip link set fw0 up")
                              .c_str()),
              0);
    ASSERT_EQ(std::system(peer.Inside("sh -c 'ip link set lo up && "
                                      "ip addr add 10.0.0.1/24 dev fw1 && "
                                      "ip link set fw1 up'")
                              .c_str()),
              0);

    TempFolder folder;
    NotifySocket manager(folder.Path("notify"));
    setenv("NOTIFY_SOCKET", manager.path().c_str(), 1);
    RunningNamerd namerd({"--interface", "fw0", "--mac", DeviceMac});
    unsetenv("NOTIFY_SOCKET");
    ASSERT_TRUE(namerd.WaitForLine("namerd: boot-up complete", BootUpLimit))
        << namerd.text();
    ASSERT_EQ(HearAddress(peer, "10.0.0.5", std::chrono::seconds(10)),
              "10.0.0.5");
    EXPECT_THAT(manager.Messages(),
                HasSubstr("READY=1\nSTATUS=announcing on fw0 10.0.0.5/24|"));

    // As a DHCP client moves the interface to the address of a new lease.
    ASSERT_EQ(std::system("ip addr del 10.0.0.5/24 dev fw0 && "
                          "ip addr add 10.0.0.9/24 dev fw0"),
              0);
    const auto changed = Clock::now();
    // The del and the add are one burst: one restart, within 2 s.
    const std::string restart =
        "namerd: interface fw0 changed: 10.0.0.5/24 no gateway -> "
        "10.0.0.9/24 no gateway; restarting the announcer";
    ASSERT_TRUE(namerd.WaitForLine(restart, std::chrono::seconds(2)))
        << namerd.text();
    RecordProperty("milliseconds_to_the_restart", MillisecondsSince(changed));
    EXPECT_EQ(HearAddress(peer, "10.0.0.9", std::chrono::seconds(10)),
              "10.0.0.9")
        << namerd.text();
    RecordProperty("milliseconds_to_the_new_address",
                   MillisecondsSince(changed));

    kill(namerd.pid(), SIGTERM);
    EXPECT_EQ(namerd.WaitForExit(StopLimit), 0) << namerd.text();
    EXPECT_EQ(namerd.text().find("restarting"),
              namerd.text().rfind("restarting"));
    EXPECT_THAT(manager.Messages(),
                HasSubstr("|STATUS=announcing on fw0 10.0.0.9/24|"));
    EXPECT_THAT(manager.Messages(), HasSubstr("|STOPPING=1|"));
}

}  // namespace
