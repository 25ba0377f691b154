// namerd answering a peer through the real library: the host hook's exit
// status as the peer's status, credentials checked against the users file,
// and the settings hook run with what the peer sent.  Runs only inside a
// private network namespace (NetnsTestMain.cpp).
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#include "namer/wire/Scramble.h"
#include "tests/namerd/RunningNamerd.h"
#include "tests/namerd/TempFolder.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using namespace namerd_test;
using Bytes = std::vector<uint8_t>;

// SHA-512 crypt hash of "s3cret".
const char* const AdminLine =
    "admin:$6$zZ87Fw9FHz0DhLPD$"
    "tmmbJUyMCCJh5AcB76O2jZIbQ6DrmkuiehPZdPPKDbYoQ2Zm5VZp4vsa4UNgPl1Xkok"
    "fqxPmnMayaPcguQKHu/\n";

// Record 33 naming the device 02:00:00:00:00:01.
const Bytes DeviceRecord = {
    0x21, 0x06,  // type 33, length 6
    0x02, 0x00, 0x00,
    0x00, 0x00, 0x01,  // the hardware address, first octet first
};

// A varint: 7 bits per byte, least significant group first.
void AddVarint(Bytes& out, size_t number) {
    for (; number >= 0x80; number >>= 7)
        out.push_back(static_cast<uint8_t>(number | 0x80));
    out.push_back(static_cast<uint8_t>(number));
}

// A request: "ZYLR", version 4, flags 0, then command, status 0 and
// payload length as varints (the commands here are below 128).
Bytes Request(uint8_t command, const Bytes& payload) {
    Bytes datagram = {0x5A, 0x59, 0x4C, 0x52, 0x04, 0x00, command, 0x00};
    AddVarint(datagram, payload.size());
    datagram.insert(datagram.end(), payload.begin(), payload.end());
    return datagram;
}

// Appends one record whose value is `value`.
void AddRecord(Bytes& payload, uint8_t type, const Bytes& value) {
    payload.push_back(type);
    AddVarint(payload, value.size());
    payload.insert(payload.end(), value.begin(), value.end());
}

// A string field: varint length, then the bytes.
void AddString(Bytes& value, const std::string& text) {
    AddVarint(value, text.size());
    value.insert(value.end(), text.begin(), text.end());
}

void AddU32(Bytes& value, uint32_t number) {  // little-endian
    for (int shift = 0; shift < 32; shift += 8)
        value.push_back(static_cast<uint8_t>(number >> shift));
}

// Record 2: user name and password, each scrambled as a peer does.
Bytes CredentialRecord(const std::string& user, const std::string& password) {
    char scrambled[80];
    Bytes value;
    Scramble(user.c_str(), 17, scrambled, sizeof scrambled);
    AddString(value, scrambled);
    Scramble(password.c_str(), 42, scrambled, sizeof scrambled);
    AddString(value, scrambled);
    Bytes record;
    AddRecord(record, 2, value);
    return record;
}

// The longest user name and password that namerd --hash-password accepts.
const std::string LongestUser(62, 'u');
const std::string LongestPassword(62, 'p');

// A users-file line made by namerd --hash-password, as an administrator
// makes it.
std::string HashedLine(const TempFolder& folder, const std::string& user,
                       const std::string& password) {
    folder.Write("password-input", password + "\n");
    const std::string command = std::string(NAMERD_PATH) + " --hash-password " +
                                user + " < " + folder.Path("password-input") +
                                " > " + folder.Path("hashed-line");
    if (std::system(command.c_str()) != 0) return "";
    return TempFolder::Read(folder.Path("hashed-line"));
}

class NamerdCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string longestLine =
            HashedLine(folder, LongestUser, LongestPassword);
        ASSERT_NE(longestLine, "");
        folder.Write("users", AdminLine + longestLine, 0600);
        folder.Write("host-hook",
                     "#!/bin/sh\necho \"$1\" >> \"$0.codes\"\n[ \"$1\" = 1100 "
                     "] && exit 3\nexit 0\n",
                     0755);
        folder.Write("settings-hook", "#!/bin/sh\nenv > \"$0.env\"\nexit 0\n",
                     0755);
        namerd = std::make_unique<RunningNamerd>(std::vector<std::string>{
            "--interface", "lo", "--mac", "02:00:00:00:00:01", "--users",
            folder.Path("users"), "--host-hook", folder.Path("host-hook"),
            "--settings-hook", folder.Path("settings-hook")});
        ASSERT_TRUE(
            namerd->WaitForLine("namerd: boot-up complete", BootUpLimit))
            << namerd->text();

        peer = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(peer, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(bind(peer, reinterpret_cast<sockaddr*>(&local), sizeof local),
                  0);
        timeval wait{5, 0};
        setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    }

    void TearDown() override {
        if (peer >= 0) close(peer);
        if (namerd) {
            kill(namerd->pid(), SIGTERM);
            EXPECT_EQ(namerd->WaitForExit(StopLimit), 0);
            EXPECT_THAT(namerd->text(), Not(HasSubstr("s3cret")));
            EXPECT_THAT(namerd->text(), Not(HasSubstr("wrong-pass")));
            EXPECT_THAT(namerd->text(), Not(HasSubstr(LongestPassword)));
        }
    }

    // Sends `payload` (plus the device's record 33) with `command` to the
    // device and returns the status of its response, -1 without one.
    int Ask(uint8_t command, Bytes payload) {
        payload.insert(payload.end(), DeviceRecord.begin(), DeviceRecord.end());
        const Bytes datagram = Request(command, payload);
        sockaddr_in device{};
        device.sin_family = AF_INET;
        device.sin_port = htons(1069);
        device.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sendto(peer, datagram.data(), datagram.size(), 0,
               reinterpret_cast<sockaddr*>(&device), sizeof device);
        uint8_t answer[2048];
        const ssize_t got = recv(peer, answer, sizeof answer, 0);
        // Response: flag 0x80, the same command, a one-byte status.
        if (got < 9 || answer[5] != 0x80 || answer[6] != command) return -1;
        return answer[7];
    }

    // Waits until `file` holds `text`.
    bool WaitForFileText(const std::string& file, const std::string& text) {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (TempFolder::Read(file).find(text) == std::string::npos) {
            if (Clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    TempFolder folder;
    std::unique_ptr<RunningNamerd> namerd;
    int peer = -1;
};

TEST_F(NamerdCommandsTest, HostStatusIsTheHookExitStatus) {
    EXPECT_EQ(Ask(7, {}), 3);
    EXPECT_TRUE(WaitForFileText(folder.Path("host-hook.codes"), "1100\n"));
}

TEST_F(NamerdCommandsTest, HostStatusFloodRunsTheHookOnce) {
    std::vector<int> statuses;
    for (int i = 0; i < 5; ++i) statuses.push_back(Ask(7, {}));
    EXPECT_THAT(statuses, ::testing::ElementsAre(3, 11, 11, 11, 11));
    EXPECT_EQ(TempFolder::Read(folder.Path("host-hook.codes")), "1100\n");
}

// From the third failure in a row, about one check a second is made; the
// rest are "busy" (11) at once.
TEST_F(NamerdCommandsTest, FailedChecksLimitTheNextOnes) {
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Ask(9, CredentialRecord("admin", "wrong-pass")), 10);
    int busy = 0;
    for (int i = 0; i < 20; ++i) {
        const int status = Ask(9, CredentialRecord("admin", "wrong-pass"));
        EXPECT_TRUE(status == 10 || status == 11) << status;
        busy += status == 11;
    }
    EXPECT_GE(busy, 15);
    EXPECT_FALSE(std::filesystem::exists(folder.Path("host-hook.codes")));
}

TEST_F(NamerdCommandsTest, HostActionNeedsTheRightPassword) {
    EXPECT_EQ(Ask(9, CredentialRecord("admin", "wrong-pass")), 10);
    EXPECT_EQ(Ask(9, CredentialRecord("nobody", "s3cret")), 10);
    EXPECT_EQ(Ask(9, CredentialRecord("admin", "s3cret")), 0);
    EXPECT_TRUE(WaitForFileText(folder.Path("host-hook.codes"), "1099\n"));
    EXPECT_EQ(TempFolder::Read(folder.Path("host-hook.codes")), "1099\n");
    EXPECT_TRUE(namerd->WaitForLine(
        "namerd: credentials of user \"admin\": accepted", StopLimit));
    EXPECT_THAT(
        namerd->text(),
        HasSubstr("user \"admin\": refused (wrong password), status 10"));
    EXPECT_THAT(
        namerd->text(),
        HasSubstr("user \"nobody\": refused (unknown user), status 10"));
}

TEST_F(NamerdCommandsTest, LongestCredentialsOfTheHashToolWorkOverTheWire) {
    EXPECT_EQ(Ask(9, CredentialRecord(LongestUser, LongestPassword)), 0);
    EXPECT_TRUE(namerd->WaitForLine(
        "namerd: credentials of user \"" + LongestUser + "\": accepted",
        StopLimit));
}

// A settings command with `name` as the new name, a fixed address and
// `text` as the settings text.
Bytes SettingsPayload(const std::string& name, const std::string& text) {
    Bytes payload = CredentialRecord("admin", "s3cret");
    AddRecord(payload, 34, Bytes(name.begin(), name.end()));
    Bytes address;
    AddU32(address, 0x0A63001E);  // 10.99.0.30
    AddRecord(payload, 35, address);
    Bytes settings = {0x00};       // fixed address
    AddU32(settings, 0xFFFFFF00);  // netmask 255.255.255.0
    AddU32(settings, 0x0A630001);  // gateway 10.99.0.1
    AddU32(settings, 0);           // extra address
    AddString(settings, text);
    AddRecord(payload, 36, settings);
    return payload;
}

TEST_F(NamerdCommandsTest, SettingsReachTheHook) {
    EXPECT_EQ(Ask(4, SettingsPayload("shelf", "dns=10.99.0.1")), 0);
    const std::string envFile = folder.Path("settings-hook.env");
    ASSERT_TRUE(WaitForFileText(envFile, "NAMER_SETTINGS_TEXT"));
    const std::string env = TempFolder::Read(envFile);
    for (const char* line :
         {"NAMER_INTERFACE=lo\n", "NAMER_NAME=shelf\n", "NAMER_AUTO=0\n",
          "NAMER_ADDRESS=10.99.0.30\n", "NAMER_NETMASK=255.255.255.0\n",
          "NAMER_GATEWAY=10.99.0.1\n", "NAMER_EXTRA=0.0.0.0\n",
          "NAMER_SETTINGS_TEXT=dns=10.99.0.1\n"})
        EXPECT_THAT(env, HasSubstr(line));
}

// The library answers before it hands the settings over, so the peer sees
// 0; the hook never runs.
TEST_F(NamerdCommandsTest, ForgedNameNeverReachesTheHook) {
    EXPECT_EQ(Ask(4, SettingsPayload("-eth0\nNAMER_ADDRESS=6.6.6.6",
                                     "dns=10.99.0.1")),
              0);
    EXPECT_TRUE(namerd->WaitForLine(
        "namerd: settings for lo (name \"-eth0\\x0aNAMER_ADDRESS=6.6.6.6\", "
        "address 10.99.0.30 "
        "netmask 255.255.255.0 gateway 10.99.0.1 extra 0.0.0.0, text "
        "\"dns=10.99.0.1\"): refused, "
        "the name must have 1 to 15 characters of A-Z a-z 0-9 . _ - and not "
        "start with -; result 12",
        StopLimit))
        << namerd->text();
    EXPECT_FALSE(std::filesystem::exists(folder.Path("settings-hook.env")));
}

}  // namespace
