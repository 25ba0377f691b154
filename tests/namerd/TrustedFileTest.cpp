// Hooks and the users file are taken only where root alone can change
// them.  The tests run as root, so they can give files to another user.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/namerd/TempFolder.h"
#include "tools/namerd/CommandLine.h"

namespace namerd {
namespace {

using ::testing::HasSubstr;

constexpr uid_t Root = 0;
constexpr uid_t Nobody = 65534;

struct TrustCase {
    const char* name;
    const char* flag;
    mode_t fileMode;
    uid_t fileOwner;
    mode_t folderMode;  // of the folder that holds the file
    uid_t folderOwner;
    const char* problem;  // a fragment of the error; null when accepted
};

class TrustedFileTest : public ::testing::TestWithParam<TrustCase> {};

TEST_P(TrustedFileTest, OnlyFilesRootAloneCanChange) {
    const TrustCase& c = GetParam();
    ASSERT_EQ(geteuid(), Root) << "needs root to give files away";
    TempFolder folder;
    const std::string inner = folder.Path("inner");
    ASSERT_EQ(mkdir(inner.c_str(), 0755), 0);
    const std::string file = folder.Write("inner/file", "#!/bin/sh\nexit 0\n");
    ASSERT_EQ(chown(file.c_str(), c.fileOwner, 0), 0);
    ASSERT_EQ(chmod(file.c_str(), c.fileMode), 0);
    ASSERT_EQ(chown(inner.c_str(), c.folderOwner, 0), 0);
    ASSERT_EQ(chmod(inner.c_str(), c.folderMode), 0);

    const CommandLine command = ParseCommandLine({c.flag, file});
    if (!c.problem) {
        EXPECT_EQ(command.action, Action::Serve) << command.text;
        return;
    }
    EXPECT_EQ(command.action, Action::UsageError);
    EXPECT_THAT(command.text, HasSubstr(std::string(c.flag) + ": "));
    EXPECT_THAT(command.text, HasSubstr(c.problem));
}

INSTANTIATE_TEST_SUITE_P(
    Files, TrustedFileTest,
    ::testing::ValuesIn(std::vector<TrustCase>{
        {"PrivateHook", "--host-hook", 0700, Root, 0755, Root, nullptr},
        {"HookReadableByAll", "--settings-hook", 0755, Root, 0755, Root,
         nullptr},
        {"HookInAStickyFolderAllMayWrite", "--host-hook", 0755, Root, 01777,
         Root, nullptr},
        {"HookWritableByGroup", "--host-hook", 0775, Root, 0755, Root,
         "/inner/file is writable by group or others"},
        {"HookWritableByOthers", "--settings-hook", 0757, Root, 0755, Root,
         "is writable by group or others"},
        {"HookOfAnotherUser", "--host-hook", 0755, Nobody, 0755, Root,
         "/inner/file is owned by uid 65534, not by root"},
        {"HookInAFolderOthersMayWrite", "--host-hook", 0755, Root, 0777, Root,
         "its folder "},
        {"HookInAFolderOfAnotherUser", "--host-hook", 0755, Root, 0755, Nobody,
         "/inner is owned by uid 65534"},
        {"PrivateUsersFile", "--users", 0600, Root, 0755, Root, nullptr},
        {"UsersFileWritableByOthers", "--users", 0646, Root, 0755, Root,
         "is writable by group or others"},
        {"UsersFileOfAnotherUser", "--users", 0600, Nobody, 0755, Root,
         "owned by uid 65534"},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// A link is followed once, to a file that must itself be safe; namerd then
// uses the file's own path, so changing the link later changes nothing.
TEST(TrustedLinkTest, HookLinkBecomesItsTarget) {
    TempFolder folder;
    const std::string hook = folder.Write("hook", "#!/bin/sh\nexit 0\n", 0755);
    ASSERT_EQ(symlink(hook.c_str(), folder.Path("link").c_str()), 0);
    const CommandLine command =
        ParseCommandLine({"--host-hook", folder.Path("link")});
    ASSERT_EQ(command.action, Action::Serve) << command.text;
    EXPECT_EQ(command.options.hostHook,
              std::filesystem::canonical(hook).string());
}

}  // namespace
}  // namespace namerd
