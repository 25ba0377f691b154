// The start of namerd's log lines: a journald priority when stderr is the
// journal's stream, "namerd: " elsewhere; and how the stream is recognised.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include "tools/namerd/Log.h"

namespace namerd {
namespace {

struct PrefixCase {
    const char* name;
    LogLevel level;
    // False gives the same "namerd: " prefix at every level, as the terminal cases show.
    bool toJournal;
    const char* prefix;
};

class LinePrefixTest : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(LinePrefixTest, IsThePriorityOnlyForTheJournal) {
    // On the journal the prefix is the syslog priority number in angle brackets: error 3, warning
    // 4, info 6, debug 7.
    EXPECT_EQ(LinePrefix(GetParam().level, GetParam().toJournal),
              GetParam().prefix);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, LinePrefixTest,
    ::testing::ValuesIn(std::vector<PrefixCase>{
        {"ErrorToJournal", LogLevel::Error, true, "<3>"},
        {"WarningToJournal", LogLevel::Warning, true, "<4>"},
        {"InfoToJournal", LogLevel::Info, true, "<6>"},
        {"DebugToJournal", LogLevel::Debug, true, "<7>"},
        {"ErrorToTerminal", LogLevel::Error, false, "namerd: "},
        {"DebugToTerminal", LogLevel::Debug, false, "namerd: "},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JournalStreamTest, MatchesOnlyTheDeviceAndInodeOfTheDescriptor) {
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const int fd = fileno(file);
    struct stat status;
    ASSERT_EQ(fstat(fd, &status), 0);
    // The expected text is "device:inode", built from fstat of a temporary file so that the
    // numbers are real.
    const std::string device = std::to_string(status.st_dev);
    const std::string inode = std::to_string(status.st_ino);

    EXPECT_TRUE(IsJournalStream((device + ":" + inode).c_str(), fd));
    // An extra trailing digit makes a different inode, so a match on a prefix alone must fail.
    EXPECT_FALSE(IsJournalStream((device + ":" + inode + "0").c_str(), fd));
    EXPECT_FALSE(IsJournalStream((device + "1:" + inode).c_str(), fd));
    // Trailing characters after the inode are refused, not ignored.
    EXPECT_FALSE(IsJournalStream((device + ":" + inode + "x").c_str(), fd));
    // The device number without the colon and inode never matches.
    EXPECT_FALSE(IsJournalStream(device.c_str(), fd));
    EXPECT_FALSE(IsJournalStream("", fd));
    // Empty and null text both give false rather than failing.
    EXPECT_FALSE(IsJournalStream(nullptr, fd));
    std::fclose(file);
}

}  // namespace
}  // namespace namerd
