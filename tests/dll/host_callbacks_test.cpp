// HostCallbacks: command support and the forwarded codes with and without
// the host's callbacks, and the credential block lent to the host's check.
#include "win32/dll/HostCallbacks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// C linkage so this name matches the function compiled as C in header_c_check.c.
extern "C" CredentialCheckFn HeaderCCredentialCheck(void);

namespace {

// The codes the fake HostCommandFn was called with; it answers code + 7.
std::vector<int32_t> forwardedCodes;

// Answers code + 7, so a result such as 1107 shows that the host's value was passed back rather
// than made up.
int32_t ZIZOVEDI_CALL SpyHostCommand(int32_t code) {
    forwardedCodes.push_back(code);
    return code + 7;
}

// `withHostCommand` chooses between SpyHostCommand and null, `settingsSupported` is the third
// constructor argument, and `expected` is 0 for supported and 2 for not.
struct SupportCase {
    const char* name;
    bool withHostCommand;
    bool settingsSupported;
    int32_t command;
    int32_t expected;
};

class HostCommandSupport : public ::testing::TestWithParam<SupportCase> {};

TEST_P(HostCommandSupport, FollowsTheGivenCallbacks) {
    const SupportCase& c = GetParam();
    HostCallbacks host(c.withHostCommand ? SpyHostCommand : nullptr, nullptr,
                       c.settingsSupported);
    EXPECT_EQ(host.checkCommandSupport(c.command), c.expected);
}

// Command 4 follows only the settings flag, and commands 5, 7, 9, 10 and 11 follow only the
// presence of a HostCommandFn. Every other number, including 64 and negatives, gives 2 even with
// both callbacks. For example, Settings5WithOnlyApply has the flag but no HostCommandFn, so it
// gives 2.
const SupportCase SupportCases[] = {
    {"Settings4WithApply", false, true, 4, 0},
    {"Settings4WithoutApply", true, false, 4, 2},
    {"Settings5WithHostCommand", true, false, 5, 0},
    {"Settings5WithOnlyApply", false, true, 5, 2},
    {"Status7WithHostCommand", true, false, 7, 0},
    {"Status7Without", false, true, 7, 2},
    {"Action9WithHostCommand", true, false, 9, 0},
    {"Action9Without", false, true, 9, 2},
    {"Records10WithHostCommand", true, false, 10, 0},
    {"Records10Without", false, true, 10, 2},
    {"Boot11WithHostCommand", true, false, 11, 0},
    {"Boot11Without", false, true, 11, 2},
    {"Command0", true, true, 0, 2},
    {"Command1", true, true, 1, 2},
    {"Command2", true, true, 2, 2},
    {"Command3", true, true, 3, 2},
    {"Command6", true, true, 6, 2},
    {"Command8", true, true, 8, 2},
    {"Command12", true, true, 12, 2},
    {"UserCommand64", true, true, 64, 2},
    {"Negative", true, true, -5, 2},
};

INSTANTIATE_TEST_SUITE_P(Commands, HostCommandSupport,
                         ::testing::ValuesIn(SupportCases),
                         [](const ::testing::TestParamInfo<SupportCase>& info) {
                             return std::string(info.param.name);
                         });

// The four forwarding operations with and without a HostCommandFn.
enum class Forward { F1099, F1100, F101, F100 };

// `codes` is the exact sequence SpyHostCommand must have recorded, so an extra or repeated forward
// fails the comparison.
struct ForwardCase {
    const char* name;
    Forward operation;
    bool withHostCommand;
    int32_t expected;  // ignored for forward1099, which has no result
    // Written out rather than through the HostCode names: these are the
    // numbers that a host's HostCommandFn receives.
    std::vector<int32_t> codes;
};

class HostForward : public ::testing::TestWithParam<ForwardCase> {
protected:
    // forwardedCodes is shared by all tests, so clearing it keeps calls from earlier cases out of
    // this comparison.
    void SetUp() override { forwardedCodes.clear(); }
};

TEST_P(HostForward, CallsTheHostWithItsCodeOnly) {
    const ForwardCase& c = GetParam();
    HostCallbacks host(c.withHostCommand ? SpyHostCommand : nullptr, nullptr,
                       true);
    switch (c.operation) {
    case Forward::F1099:
        host.forward1099();
        break;
    case Forward::F1100:
        EXPECT_EQ(host.forward1100(), c.expected);
        break;
    case Forward::F101:
        EXPECT_EQ(host.forward101(), c.expected);
        break;
    case Forward::F100:
        EXPECT_EQ(host.forward100(), c.expected);
        break;
    }
    EXPECT_EQ(forwardedCodes, c.codes);
}

// With a HostCommandFn each operation forwards its own number once and returns the host's answer
// (1100 gives 1107, 101 gives 108, 100 gives 107). Without one, nothing is forwarded and the
// result is 2.
const ForwardCase ForwardCases[] = {
    {"F1099With", Forward::F1099, true, 0, {1099}},
    {"F1099Without", Forward::F1099, false, 0, {}},
    {"F1100With", Forward::F1100, true, 1107, {1100}},
    {"F1100Without", Forward::F1100, false, 2, {}},
    {"F101With", Forward::F101, true, 108, {101}},
    {"F101Without", Forward::F101, false, 2, {}},
    {"F100With", Forward::F100, true, 107, {100}},
    {"F100Without", Forward::F100, false, 2, {}},
};

INSTANTIATE_TEST_SUITE_P(Codes, HostForward, ::testing::ValuesIn(ForwardCases),
                         [](const ::testing::TestParamInfo<ForwardCase>& info) {
                             return std::string(info.param.name);
                         });

// What the fake CredentialCheckFn saw, and what it answers.
struct CredentialSpy {
    int calls;
    CredentialBlock seen;
    // The address of the block the host was lent, kept so the test can inspect that memory after
    // the call returns.
    const CredentialBlock* lent;
    int32_t verdict;
};
CredentialSpy credentialSpy;

int32_t ZIZOVEDI_CALL SpyCheckCredentials(CredentialBlock* credentials) {
    ++credentialSpy.calls;
    // Copied during the call, because the block is zeroed once the check returns.
    credentialSpy.seen = *credentials;
    credentialSpy.lent = credentials;
    return credentialSpy.verdict;
}

class HostCredentials : public ::testing::Test {
protected:
    void SetUp() override {
        // Zeroing resets `calls` and `lent`; the verdict of 12 is nonzero so a result of 12 shows
        // the check's answer was passed through.
        std::memset(&credentialSpy, 0, sizeof credentialSpy);
        credentialSpy.verdict = 12;
    }

    // Reads the full field width, including the bytes after the terminator. Both fields are read
    // with userName's size, which the asserts fix at 256 (8 + 248).
    static std::string Field(const char* field) {
        return std::string(field, sizeof(CredentialBlock::userName));
    }

    HostCallbacks host_{nullptr, SpyCheckCredentials, false};
};

// A local object with no CredentialCheckFn returns 0 for any names, empty ones included.
TEST_F(HostCredentials, WithoutACheckEveryCredentialIsAccepted) {
    HostCallbacks host(SpyHostCommand, nullptr, true);
    EXPECT_EQ(host.checkCredentials("anyone", "anything"), 0);
    EXPECT_EQ(host.checkCredentials("", ""), 0);
}

TEST_F(HostCredentials, HostSeesZeroPaddedTextsAndTheBlockIsWipedAfter) {
    EXPECT_EQ(host_.checkCredentials("operator", "pa55"), 12);

    ASSERT_EQ(credentialSpy.calls, 1);
    EXPECT_EQ(Field(credentialSpy.seen.userName),
              std::string("operator") + std::string(248, '\0'));
    EXPECT_EQ(Field(credentialSpy.seen.password),
              std::string("pa55") + std::string(252, '\0'));

    // The block lives on inside the object; nothing of the texts may stay.
    const unsigned char* lent =
        reinterpret_cast<const unsigned char*>(credentialSpy.lent);
    // After the call returns, every byte of the lent block must be zero.
    EXPECT_EQ(std::vector<unsigned char>(lent, lent + sizeof(CredentialBlock)),
              std::vector<unsigned char>(sizeof(CredentialBlock), 0));
}

// The second, shorter call must show zeros where the first call's longer text lay, for example
// "ab" followed by 254 zero bytes.
TEST_F(HostCredentials, ShorterTextsLeaveNothingOfEarlierOnes) {
    host_.checkCredentials("a-rather-long-user", "a-rather-long-password");
    host_.checkCredentials("ab", "cd");

    EXPECT_EQ(Field(credentialSpy.seen.userName),
              std::string("ab") + std::string(254, '\0'));
    EXPECT_EQ(Field(credentialSpy.seen.password),
              std::string("cd") + std::string(254, '\0'));
}

// Texts of 300 and 400 characters are cut to 255, leaving room for the terminator in the 256-byte
// fields.
TEST_F(HostCredentials, TextsLongerThanTheFieldAreCutTo255) {
    const std::string user(300, 'u');
    const std::string password(400, 'p');
    host_.checkCredentials(user.c_str(), password.c_str());

    EXPECT_EQ(Field(credentialSpy.seen.userName),
              std::string(255, 'u') + std::string(1, '\0'));
    EXPECT_EQ(Field(credentialSpy.seen.password),
              std::string(255, 'p') + std::string(1, '\0'));
}

TEST_F(HostCredentials, ReturnsTheVerdictOfACheckWrittenInC) {
    HostCallbacks host(nullptr, HeaderCCredentialCheck(), false);
    EXPECT_EQ(host.checkCredentials("operator", "pa55"), 0);
    // The C check compares with strcmp, so a wrong password or "Operator" with a capital letter is
    // refused with its status 12.
    EXPECT_EQ(host.checkCredentials("operator", "wrong"), 12);
    EXPECT_EQ(host.checkCredentials("Operator", "pa55"), 12);
}

TEST(HostUserCommands, AreNeverSupportedAndLeaveTheReplyUntouched) {
    HostCallbacks host(SpyHostCommand, SpyCheckCredentials, true);
    // User commands give 2 even though both callbacks and settings support are present.
    EXPECT_EQ(host.checkUserCommand(64), 2);
    EXPECT_EQ(host.checkUserCommand(200), 2);

    // The host answers without looking at the lists; bytes stand in for
    // them, so any write would show.
    alignas(16) unsigned char request[64];
    alignas(16) unsigned char reply[64];
    // Distinct fill patterns, so a write into either buffer would show as a changed byte.
    std::memset(request, 0xA5, sizeof request);
    std::memset(reply, 0x5A, sizeof reply);
    // runUserCommand must return 2 and leave all 64 reply bytes at 0x5A.
    EXPECT_EQ(
        host.runUserCommand(64, *reinterpret_cast<const RecordList*>(request),
                            *reinterpret_cast<RecordList*>(reply)),
        2);
    EXPECT_EQ(std::vector<unsigned char>(reply, reply + sizeof reply),
              std::vector<unsigned char>(sizeof reply, 0x5A));

    // `log` is only called here; nothing about its effect is checked.
    host.log(3, "HandlePacket - Inconsistent Packet Length");
}

}  // namespace
