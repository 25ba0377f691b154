// The daemon's answers to the library's callbacks: which callbacks exist,
// the credential check over a CredentialBlock, and the hooks' input and
// results.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "namer/wire/Protocol.h"
#include "tests/namerd/TempFolder.h"
#include "tools/namerd/HostResponder.h"
#include "tools/namerd/LibraryCallbacks.h"
#include "tools/namerd/PasswordHash.h"

namespace namerd {
namespace {

using ::testing::ElementsAre;

// Lines splits the probe's report at each line end.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Proposed zeroes the whole record first, so the bytes after each text are zero. strcpy assumes
// that name and text fit their arrays.
InterfaceInfo Proposed(uint32_t autoAddress, const char* name,
                       const char* text) {
    InterfaceInfo info;
    std::memset(&info, 0, sizeof info);
    info.autoAddress = autoAddress;
    info.address = 0xC0A8011E;       // 192.168.1.30
    info.netmask = 0xFFFFFF00;       // 255.255.255.0
    info.gateway = 0xC0A80101;       // 192.168.1.1
    info.extraAddress = 0x0A000001;  // 10.0.0.1
    std::strcpy(info.name, name);
    std::strcpy(info.settingsText, text);
    return info;
}

class HostResponderTest : public ::testing::Test {
protected:
    // The probe hook (see HookProbe.cpp) as both hooks, exiting with
    // `status`.
    void UseProbe(int status) {
        // The same probe copy stands in for both hooks, so a test reads one report whichever hook
        // ran.
        probe = folder.Path("probe");
        std::filesystem::copy_file(NAMERD_HOOK_PROBE, probe);
        folder.Write("probe.status", std::to_string(status));
        setup.settingsHook = probe;
        setup.hostHook = probe;
    }

    std::vector<std::string> ProbeReport() const {
        return Lines(TempFolder::Read(probe + ".out"));
    }

    TempFolder folder;
    HostSetup setup;
    std::string probe;
};

// A callback stays null when its part of setup is unset. Setting credentials gives
// onCheckCredentials and setting hostHook gives onHostCommand. settingsHook is still unset, so
// onApplySettings stays null.
TEST_F(HostResponderTest, CallbacksOnlyForWhatIsConfigured) {
    LibraryCallbacks none = BindCallbacks(setup);
    EXPECT_EQ(none.onHostCommand, nullptr);
    EXPECT_EQ(none.onCheckCredentials, nullptr);
    EXPECT_EQ(none.onApplySettings, nullptr);

    setup.credentials = std::make_unique<CredentialChecker>(UserHashes{});
    setup.hostHook = "/bin/true";
    LibraryCallbacks some = BindCallbacks(setup);
    EXPECT_NE(some.onHostCommand, nullptr);
    EXPECT_NE(some.onCheckCredentials, nullptr);
    EXPECT_EQ(some.onApplySettings, nullptr);
}

// The probe's status 3 comes back as the answer. The environment is exact and in order: PATH as
// HookPath, then the NAMER_ variables. NAMER_INTERFACE comes from setup.firstInterface, and the
// rest comes from the proposed record with addresses in dotted form.
TEST_F(HostResponderTest, SettingsHookGetsExactlyTheDocumentedEnvironment) {
    UseProbe(3);
    setup.firstInterface = "eth0";
    EXPECT_EQ(AnswerSettings(setup, Proposed(0, "shelf-7", "dns=10.0.0.53")),
              3);
    EXPECT_THAT(
        ProbeReport(),
        ElementsAre(
            std::string("env ") + HookPath, "env NAMER_INTERFACE=eth0",
            "env NAMER_NAME=shelf-7", "env NAMER_AUTO=0",
            "env NAMER_ADDRESS=192.168.1.30", "env NAMER_NETMASK=255.255.255.0",
            "env NAMER_GATEWAY=192.168.1.1", "env NAMER_EXTRA=10.0.0.1",
            "env NAMER_SETTINGS_TEXT=dns=10.0.0.53", "stdin /dev/null"));
}

TEST_F(HostResponderTest, AutomaticAddressIsOne) {
    UseProbe(0);
    InterfaceInfo info = Proposed(5, "shelf", "");
    info.address = info.netmask = info.gateway = info.extraAddress = 0;
    EXPECT_EQ(AnswerSettings(setup, info), 0);
    const std::vector<std::string> report = ProbeReport();
    EXPECT_THAT(report, ::testing::Contains("env NAMER_AUTO=1"));
    EXPECT_THAT(report, ::testing::Contains("env NAMER_ADDRESS=0.0.0.0"));
    EXPECT_THAT(report, ::testing::Contains("env NAMER_SETTINGS_TEXT="));
}

struct PeerTextCase {
    const char* name;
    std::string peerName;
    std::string settingsText;
    bool reachesTheHook;
};

class PeerTextTest : public HostResponderTest,
                     public ::testing::WithParamInterface<PeerTextCase> {};

// strncpy writes at most size-1 bytes, so the last byte stays zero from the memset and each field
// stays terminated. When a text is refused, the answer is TextRefused and no .out file appears, so
// the hook did not run.
TEST_P(PeerTextTest, OnlyPlainTextsReachTheHook) {
    UseProbe(0);
    InterfaceInfo info = Proposed(0, "", "");
    std::strncpy(info.name, GetParam().peerName.c_str(), sizeof info.name - 1);
    std::strncpy(info.settingsText, GetParam().settingsText.c_str(),
                 sizeof info.settingsText - 1);
    EXPECT_EQ(AnswerSettings(setup, info),
              GetParam().reachesTheHook ? 0 : TextRefused);
    EXPECT_EQ(std::filesystem::exists(probe + ".out"),
              GetParam().reachesTheHook);
}

// The cases define the accepted names: 1 to 15 characters of letters, digits, '-', '_' and '.',
// not starting with '-'. The settings text may be any printable ASCII, including spaces and shell
// characters, but not line ends, tabs, DEL or non-ASCII bytes.
INSTANTIATE_TEST_SUITE_P(
    Texts, PeerTextTest,
    ::testing::ValuesIn(std::vector<PeerTextCase>{
        {"ShortestName", "a", "", true},
        {"LongestName", "abcdefghij12345", "", true},
        {"EveryNameCharacter", "Shelf-7_a.b", "", true},
        {"PrintableTextIsPassedAsItIs", "shelf", "dns=10.0.0.53 $(id) `id`",
         true},
        {"EmptyName", "", "", false},
        {"NameTooLong", "abcdefghij123456", "", false},
        {"NameStartingWithADash", "-eth0", "", false},
        {"NameWithALineEnd", "eth0\nNAMER_ADDRESS=6.6.6.6", "", false},
        {"NameWithASpace", "a b", "", false},
        {"NameWithACommand", "$(id)", "", false},
        {"NameNotAscii", "caf\xc3\xa9", "", false},
        {"TextWithALineEnd", "shelf", "dns=1\nNAMER_ADDRESS=6.6.6.6", false},
        {"TextWithATab", "shelf", "a\tb", false},
        {"TextWithDelete", "shelf", "a\x7f", false},
        {"TextNotAscii", "shelf", "caf\xc3\xa9", false},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// The host hook gets the code as its only argument (1100 for HostCodeStatus) and only PATH in its
// environment.
TEST_F(HostResponderTest, HostHookGetsTheCodeAndOnlyPath) {
    UseProbe(4);
    EXPECT_EQ(AnswerHostCommand(setup, HostCodeStatus), 4);
    EXPECT_THAT(ProbeReport(),
                ElementsAre("arg 1100", std::string("env ") + HookPath,
                            "stdin /dev/null"));
}

TEST_F(HostResponderTest, UnknownHostCodeDoesNotRunTheHook) {
    UseProbe(0);
    // An unknown code is answered with 2 and no .out file is written.
    EXPECT_EQ(AnswerHostCommand(setup, 5), 2);
    EXPECT_FALSE(std::filesystem::exists(probe + ".out"));
}

// Asking for the same code again at once gives Busy without a second run. A different code,
// HostCodeAction (recorded as 1099), still runs. The .codes file shows exactly two runs.
TEST_F(HostResponderTest, SameHostCodeAgainAtOnceIsBusyWithoutARun) {
    setup.hostHook = folder.Write(
        "count", "#!/bin/sh\necho \"$1\" >> \"$0.codes\"\nexit 3\n", 0755);
    EXPECT_EQ(AnswerHostCommand(setup, HostCodeStatus), 3);
    EXPECT_EQ(AnswerHostCommand(setup, HostCodeStatus), Busy);
    EXPECT_EQ(AnswerHostCommand(setup, HostCodeAction),
              3);  // another kind of run is not held up
    EXPECT_EQ(TempFolder::Read(setup.hostHook + ".codes"), "1100\n1099\n");
}

TEST_F(HostResponderTest, HookTimeOutGivesTwo) {
    setup.hostHook = folder.Write("slow", "#!/bin/sh\nsleep 30\n", 0755);
    setup.hookTimeout = std::chrono::milliseconds(200);
    // The 30 s script outlives the 200 ms time-out, so the answer is 2.
    EXPECT_EQ(AnswerHostCommand(setup, HostCodeAction), 2);
}

class CredentialBlockTest : public HostResponderTest {
protected:
    void SetUp() override {
        // The stored hash comes from MakePasswordHash, so the check uses the same hash format as
        // configured users. Zeroing the block keeps the texts copied in later terminated.
        const std::optional<std::string> hash = MakePasswordHash("s3cret");
        ASSERT_TRUE(hash);
        setup.credentials =
            std::make_unique<CredentialChecker>(UserHashes{{"admin", *hash}});
        std::memset(&block, 0, sizeof block);
    }

    CredentialBlock block;
};

TEST_F(CredentialBlockTest, ChecksTheBlocksTexts) {
    std::strcpy(block.userName, "admin");
    std::strcpy(block.password, "s3cret");
    // The right pair gives 0, and a wrong password gives CredentialsRefused.
    EXPECT_EQ(AnswerCredentials(setup, block), 0);
    std::strcpy(block.password, "guess");
    EXPECT_EQ(AnswerCredentials(setup, block), CredentialsRefused);
}

// Each field is filled in turn to its full size with no terminator. The block is refused even when
// the other field matches.
TEST_F(CredentialBlockTest, UnterminatedTextsAreRefused) {
    std::strcpy(block.userName, "admin");
    std::memset(block.password, 'x', sizeof block.password);
    EXPECT_EQ(AnswerCredentials(setup, block), CredentialsRefused);
    std::memset(block.userName, 'a', sizeof block.userName);
    std::strcpy(block.password, "s3cret");
    EXPECT_EQ(AnswerCredentials(setup, block), CredentialsRefused);
}

}  // namespace
}  // namespace namerd
