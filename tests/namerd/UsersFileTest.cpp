// The users file and the credential check: only salted hashes are taken,
// and a hash made by namerd itself lets exactly its password in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "tests/namerd/FakeClock.h"
#include "tests/namerd/TempFolder.h"
#include "tools/namerd/CredentialChecker.h"
#include "tools/namerd/PasswordHash.h"
#include "tools/namerd/UsersFile.h"

namespace namerd {
namespace {

using ::testing::HasSubstr;

// Hashes of "s3cret" made with the two usual methods.
const std::string Yescrypt =
    "$y$j9T$w2qB15Wvjmi9.tfxtAIMu0$qsujdQUEZ/nGhs..d38M5FD29Cnn4ezoaBMWNs3H9q8";
// The two adjacent literals join into one string; it serves as a second hash method beside
// Yescrypt and, in the timing test, as the only entry of the file.
const std::string Sha512 =
    "$6$zZ87Fw9FHz0DhLPD$"
    "tmmbJUyMCCJh5AcB76O2jZIbQ6DrmkuiehPZdPPKDbYoQ2Zm5VZp4vsa4UNgPl1XkokfqxPmnM"
    "ayaPcguQKHu/";

struct GoodCase {
    const char* name;
    std::string text;
    std::vector<std::string> users;
};

class GoodUsersTest : public ::testing::TestWithParam<GoodCase> {};

// Only the names are compared here; whether the kept hashes let the right password in is checked
// by CredentialCheckTest.
TEST_P(GoodUsersTest, Parses) {
    const UsersOutcome outcome = ParseUsers(GetParam().text);
    ASSERT_EQ(outcome.error, "");
    std::vector<std::string> users;
    for (const auto& entry : outcome.users) users.push_back(entry.first);
    EXPECT_EQ(users, GetParam().users);
}

// Empty and CommentsAndBlankLines show that a file without entries is no error; LongestUserName
// uses 62 characters, the most a name may have, since UserTooLongForAPeer refuses 63.
INSTANTIATE_TEST_SUITE_P(
    Files, GoodUsersTest,
    ::testing::ValuesIn(std::vector<GoodCase>{
        {"Empty", "", {}},
        {"CommentsAndBlankLines", "# users\n\n   # indented comment\n\t\n", {}},
        {"TwoMethods",
         "admin:" + Yescrypt + "\noperator:" + Sha512 + "\n",
         {"admin", "operator"}},
        {"WindowsLineEnds", "admin:" + Yescrypt + "\r\n", {"admin"}},
        {"BlanksAroundTheLine", "  admin:" + Yescrypt + " \t\n", {"admin"}},
        {"NoFinalLineEnd", "admin:" + Yescrypt, {"admin"}},
        {"LongestUserName",
         std::string(62, 'u') + ":" + Yescrypt,
         {std::string(62, 'u')}},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// A file ParseUsers must refuse, and a piece its error text must contain, mostly the line number
// and the reason.
struct BadCase {
    const char* name;
    std::string text;
    const char* message;
};

class BadUsersTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadUsersTest, IsRefusedWithTheLineNumber) {
    const UsersOutcome outcome = ParseUsers(GetParam().text);
    EXPECT_THAT(outcome.error, HasSubstr(GetParam().message));
    // A refused file yields no users at all, not even those on the lines before the bad one.
    EXPECT_TRUE(outcome.users.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadUsersTest,
    ::testing::ValuesIn(std::vector<BadCase>{
        {"ClearText", "# admin\nadmin:s3cret\n",
         "line 2: the entry of admin is not a salted password hash"},
        {"LegacyDes", "admin:abJnggxhB/yWI\n", "line 1: the entry of admin"},
        {"LegacyMd5", "admin:$1$abcdefgh$0123456789abcdefghijkl\n", "line 1"},
        {"BareSalt", "admin:$6$zZ87Fw9FHz0DhLPD\n", "line 1"},
        {"EmptyHashPart", "admin:$6$zZ87Fw9FHz0DhLPD$\n", "line 1"},
        {"EmptyHash", "admin:\n", "line 1"},
        {"NoColon", "admin\n", "line 1: expected user:HASH"},
        {"EmptyUser", ":" + Yescrypt + "\n", "line 1: a user name needs"},
        {"UserTooLongForAPeer", std::string(63, 'u') + ":" + Yescrypt + "\n",
         "line 1: a user name needs"},
        {"ControlInUser", "ad\x01min:" + Yescrypt + "\n",
         "line 1: a user name needs"},
        {"ListedTwice", "admin:" + Yescrypt + "\n\nadmin:" + Sha512 + "\n",
         "line 3: admin is listed twice"},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// LoadUsersFile puts "users file" and the path before the parser's message, and the full text also
// tells how to make an accepted hash.
TEST(UsersFileTest, LoadNamesTheFile) {
    TempFolder folder;
    const std::string path = folder.Write("users", "admin:s3cret\n");
    EXPECT_EQ(LoadUsersFile(path).error,
              "users file " + path +
                  ": line 1: the entry of admin is not a salted password hash "
                  "(make one with namerd --hash-password)");
    // A file that does not exist is an error with the same prefix, not an empty list of users.
    EXPECT_THAT(
        LoadUsersFile(folder.Path("absent")).error,
        HasSubstr("users file " + folder.Path("absent") + ": cannot read"));
}

// admin gets a hash made fresh by MakePasswordHash and operator the fixed Sha512, so the checker
// is tried with namerd's own method and with one made elsewhere.
class CredentialCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::optional<std::string> hash = MakePasswordHash("s3cret");
        ASSERT_TRUE(hash);
        UsersOutcome users =
            ParseUsers("admin:" + *hash + "\noperator:" + Sha512 + "\n");
        ASSERT_EQ(users.error, "");
        checker = std::make_unique<CredentialChecker>(std::move(users.users),
                                                      HourlyClock());
    }

    std::unique_ptr<CredentialChecker> checker;
};

// Check gives 0 for a match and CredentialsRefused otherwise: names are case-sensitive, a trailing
// blank in the password counts, and an unknown user is refused whatever the password.
TEST_F(CredentialCheckTest, OnlyTheRightPasswordOfAKnownUserIsAccepted) {
    EXPECT_EQ(checker->Check("admin", "s3cret"), 0);
    EXPECT_EQ(checker->Check("operator", "s3cret"), 0);
    EXPECT_EQ(checker->Check("admin", "s3cret "), CredentialsRefused);
    EXPECT_EQ(checker->Check("admin", ""), CredentialsRefused);
    EXPECT_EQ(checker->Check("Admin", "s3cret"), CredentialsRefused);
    EXPECT_EQ(checker->Check("nobody", "s3cret"), CredentialsRefused);
    EXPECT_EQ(checker->Check("nobody", "namerd decoy"), CredentialsRefused);
}

// Each setting is turned by HashWithSetting into one entry's hash; methodAndCost is the prefix
// MethodAndCost must then find in the decoy.
struct DecoyCase {
    const char* name;
    std::vector<std::string> settings;  // one entry of the file per setting
    const char* methodAndCost;
};

class DecoyHashTest : public ::testing::TestWithParam<DecoyCase> {};

// MakeDecoyHash builds its hash from the file's entries; the decoy must itself be an accepted hash
// and use the method and cost most entries use.
TEST_P(DecoyHashTest, CostsWhatMostEntriesCost) {
    UserHashes users;
    for (const std::string& setting : GetParam().settings) {
        const std::optional<std::string> hash = HashWithSetting("pw", setting);
        ASSERT_TRUE(hash) << setting;
        // The right side is evaluated first, so users.size() is read before the new key goes in
        // and the names run user0, user1, and so on.
        users["user" + std::to_string(users.size())] = *hash;
    }
    const std::string decoy = MakeDecoyHash(users);
    EXPECT_TRUE(IsAcceptedHash(decoy)) << decoy;
    EXPECT_EQ(MethodAndCost(decoy), GetParam().methodAndCost);
}

// In MostEntriesDecide one yescrypt entry stands against two sha512crypt entries with 2000 rounds,
// so the decoy follows the two.
INSTANTIATE_TEST_SUITE_P(
    Files, DecoyHashTest,
    ::testing::ValuesIn(std::vector<DecoyCase>{
        {"Sha512", {"$6$abcdefgh$"}, "$6$"},
        {"Sha512WithRounds", {"$6$rounds=1000$abcdefgh$"}, "$6$rounds=1000$"},
        {"CheapYescrypt", {"$y$j75$4ceLNK4xGc1TXb9OIZ/Xf."}, "$y$j75$"},
        {"Bcrypt", {"$2b$04$ogXAuqOycCFyLMKsOEyUEe"}, "$2b$04$"},
        {"MostEntriesDecide",
         {"$y$j75$4ceLNK4xGc1TXb9OIZ/Xf.", "$6$rounds=2000$aaaaaaaa$",
          "$6$rounds=2000$bbbbbbbb$"},
         "$6$rounds=2000$"},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// The vector is taken by value so sorting leaves the caller's samples alone; with nine samples
// index 9 / 2 = 4 is the exact middle, and with an even count it would be the upper middle.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename Action>
double SecondsOf(Action action) {
    // steady_clock never goes back, so a change of the wall clock cannot distort a measurement.
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                         start)
        .count();
}

// With a users file of sha512crypt entries, which check far faster than
// libcrypt's default yescrypt, an unknown user is answered as fast as a
// known one with a wrong password.
TEST(CredentialTimingTest, UnknownUserTakesAsLongAsAKnownOne) {
    CredentialChecker checker(UserHashes{{"admin", Sha512}}, HourlyClock());
    std::vector<double> known, unknown;
    // Known and unknown checks alternate in every round, so a slow spell of the machine hits both
    // series alike; the medians then drop a stray slow round.
    for (int i = 0; i < 9; ++i) {
        known.push_back(SecondsOf([&] { checker.Check("admin", "guess"); }));
        unknown.push_back(SecondsOf([&] { checker.Check("nobody", "guess"); }));
    }
    const double ratio = Median(unknown) / Median(known);
    // The unknown user may take anything from half to twice as long as the known one.
    EXPECT_GT(ratio, 0.5);
    EXPECT_LT(ratio, 2.0);
}

// Two hashes of one password differ, which shows each gets its own salt; a password differing in
// the case of one letter does not match.
TEST(PasswordHashTest, NewHashesAreSaltedAndVerify) {
    const std::optional<std::string> first = MakePasswordHash("s3cret");
    const std::optional<std::string> second = MakePasswordHash("s3cret");
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_TRUE(IsAcceptedHash(*first));
    EXPECT_TRUE(PasswordMatches("s3cret", *first));
    EXPECT_FALSE(PasswordMatches("s3creT", *first));
}

// Strings of different lengths are unequal even when one begins the other, and two empty strings
// are equal.
TEST(PasswordHashTest, ConstantTimeCompareNeedsEqualLengthAndBytes) {
    EXPECT_TRUE(EqualInConstantTime("$y$abc", "$y$abc"));
    EXPECT_FALSE(EqualInConstantTime("$y$abc", "$y$abd"));
    EXPECT_FALSE(EqualInConstantTime("$y$abc", "$y$ab"));
    EXPECT_TRUE(EqualInConstantTime("", ""));
}

// namerd --hash-password, run as a user would: its line, put in a users
// file, lets that password in.
TEST(HashPasswordCommandTest, LineFromTheToolVerifies) {
    TempFolder folder;
    // The password is written with a final newline, as a user would type it on standard input.
    folder.Write("password", "correct horse\n");
    const std::string command =
        std::string(NAMERD_PATH) + " --hash-password operator < " +
        folder.Path("password") + " > " + folder.Path("line");
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string line = TempFolder::Read(folder.Path("line"));
    // rfind from position 0 only finds a match at the start, so this checks that the line begins
    // with the user name and a hash.
    ASSERT_EQ(line.rfind("operator:$", 0), 0u) << line;
    ASSERT_EQ(line.back(), '\n');
    // The tool's line is loaded as a whole users file, so it must pass the same checks as one
    // written by hand.
    const UsersOutcome users = LoadUsersFile(folder.Path("line"));
    ASSERT_EQ(users.error, "");
    CredentialChecker checker(users.users);
    EXPECT_EQ(checker.Check("operator", "correct horse"), 0);
    // The newline typed after the password is not part of it: with the newline the check fails.
    EXPECT_EQ(checker.Check("operator", "correct horse\n"), CredentialsRefused);
}

struct HashInputCase {
    const char* name;
    const char* input;
    const char* user;
    // The exit code expected of the tool for this input.
    int status;
};

class HashPasswordInputTest : public ::testing::TestWithParam<HashInputCase> {};

TEST_P(HashPasswordInputTest, RefusesUnusableInput) {
    TempFolder folder;
    folder.Write("password", GetParam().input);
    const std::string command =
        std::string(NAMERD_PATH) + " --hash-password '" + GetParam().user +
        "' < " + folder.Path("password") + " > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    // If the shell ended by a signal, WIFEXITED is false and WEXITSTATUS would mean nothing, so
    // the test stops here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), GetParam().status);
}

// The password and the user name may each have 62 characters and are refused with status 2 at 63;
// empty input, a bare newline and a colon in the name are refused too.
INSTANTIATE_TEST_SUITE_P(
    Inputs, HashPasswordInputTest,
    ::testing::ValuesIn(std::vector<HashInputCase>{
        {"NoInput", "", "admin", 2},
        {"EmptyLine", "\n", "admin", 2},
        {"LongestPassword",
         "12345678901234567890123456789012345678901234567890123456789012\n",
         "admin", 0},
        {"PasswordTooLongForAPeer",
         "123456789012345678901234567890123456789012345678901234567890123\n",
         "admin", 2},
        {"LongestUserName", "pw\n",
         "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu", 0},
        {"UserNameTooLongForAPeer", "pw\n",
         "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu", 2},
        {"UserWithColon", "pw\n", "a:b", 2},
    }),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace namerd
