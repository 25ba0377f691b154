// The hook runner: exit statuses, the exact process set-up a hook gets (also
// on kernels without close_range), and the time-out.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>

#include <chrono>
#include <sstream>
#include <thread>

#include "tests/namerd/TempFolder.h"
#include "tools/namerd/HookRunner.h"

namespace namerd {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// The probe's report as lines.
std::vector<std::string> Lines(const std::string& text) {
    // getline drops each '\n'. A value with an embedded line end therefore shows up as two
    // entries, which the environment test relies on.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Each test gets its own TempFolder, so probe copies and their .out and .status files never meet
// across tests.
class HookRunnerTest : public ::testing::Test {
protected:
    // A copy of the probe hook in the test's folder.
    std::string Probe(int exitStatus = 0) {
        const std::string probe = folder.Path("probe");
        // copy_file carries the source's permissions, so the copy stays executable. With default
        // options it throws if the target already exists, so Probe can be called only once per
        // test.
        std::filesystem::copy_file(NAMERD_HOOK_PROBE, probe);
        // The probe reads <its path>.status to choose its exit status, so this file has to sit
        // next to the copy named probe.
        folder.Write("probe.status", std::to_string(exitStatus));
        return probe;
    }

    std::string Script(const std::string& body) {
        // Mode 0755 makes the script executable, and the shebang line lets exec run it through
        // /bin/sh.
        return folder.Write("hook.sh", "#!/bin/sh\n" + body + "\n", 0755);
    }

    TempFolder folder;
};

struct ExitCase {
    const char* name;
    int status;
};

class HookExitStatusTest : public HookRunnerTest,
                           public ::testing::WithParamInterface<ExitCase> {};

// For a hook that exits normally, the status passes unchanged into outcome.value and into
// HookResult, across the range 0 to 255.
TEST_P(HookExitStatusTest, StatusBecomesTheResult) {
    HookRequest request;
    request.path = Probe(GetParam().status);
    const HookOutcome outcome = RunHook(request);
    EXPECT_EQ(outcome.kind, HookOutcome::Kind::Exited);
    EXPECT_EQ(outcome.value, GetParam().status);
    EXPECT_EQ(HookResult(outcome), GetParam().status);
}

// The case names become test-name suffixes, for example Statuses/HookExitStatusTest.Highest for
// status 255.
INSTANTIATE_TEST_SUITE_P(
    Statuses, HookExitStatusTest,
    ::testing::ValuesIn(std::vector<ExitCase>{
        {"Success", 0}, {"One", 1}, {"Twelve", 12}, {"Highest", 255}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HookRunnerTest, GetsExactlyItsArgumentsEnvironmentAndNoOtherFiles) {
    // A descriptor the daemon has open without close-on-exec, like the
    // library's sockets, must not reach the hook.
    const int inherited = open("/dev/null", O_RDONLY);
    ASSERT_GE(inherited, 0);
    HookRequest request;
    request.path = Probe();
    request.arguments = {"1100", "two words"};
    request.environment = {"PATH=/usr/bin:/bin", "NAMER_X=a b\nc"};
    ASSERT_EQ(HookResult(RunHook(request)), 0);
    // The descriptor is closed only after the run, so it stays open for the whole of RunHook. The
    // report must still contain no "fd" line.
    close(inherited);
    // ElementsAre checks order as well. First come the two arguments, then exactly the two given
    // variables and nothing from the test's own environment, then stdin on /dev/null. The value "a
    // b\nc" appears as two lines.
    EXPECT_THAT(
        Lines(TempFolder::Read(request.path + ".out")),
        ElementsAre("arg 1100", "arg two words", "env PATH=/usr/bin:/bin",
                    "env NAMER_X=a b", "c", "stdin /dev/null"));
}

// SIGTERM is blocked in the calling thread before the run. The script killing itself with TERM
// must end it, which shows that the hook starts with the signal unblocked. A death by signal gives
// result 2.
TEST_F(HookRunnerTest, StopSignalsBlockedInTheDaemonAreUnblockedInTheHook) {
    sigset_t stop, previous;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, &previous);
    HookRequest request;
    request.path = Script("kill -TERM $$\nexit 0");
    const HookOutcome outcome = RunHook(request);
    // The mask is restored before any expectation, so a failed check cannot leave SIGTERM blocked.
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    EXPECT_EQ(outcome.kind, HookOutcome::Kind::Signalled);
    EXPECT_EQ(outcome.value, SIGTERM);
    EXPECT_EQ(HookResult(outcome), 2);
}

// Makes close_range fail with ENOSYS in this process and its children, as
// on kernels before 5.11.
bool RefuseCloseRange() {
    // The filter loads the system-call number. It returns ENOSYS for close_range and allows every
    // other call.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_close_range, 0, 1),
        BPF_STMT(BPF_RET | BPF_K,
                 SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program = {
        static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    // PR_SET_NO_NEW_PRIVS lets an unprivileged process install the seccomp filter. The filter is
    // inherited across fork and exec, so the hook runner and the hook see it too.
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Puts an empty folder over /proc for this process and its children
// (needs root).
bool HideProc() {
    // The code first enters a new mount namespace and marks all mounts private, so the tmpfs
    // mounted over /proc stays out of the rest of the system.
    return unshare(CLONE_NEWNS) == 0 &&
           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("none", "/proc", "tmpfs", 0, nullptr) == 0;
}

struct OldKernelCase {
    const char* name;
    bool withoutProc;
};

class OldKernelTest : public HookRunnerTest,
                      public ::testing::WithParamInterface<OldKernelCase> {};

// In a child process, so that the filter and the mount stay there.  The
// hook is a shell script, which (unlike a sanitizer build of the probe)
// runs without /proc; the child reports the hook's result in a file, since
// a sanitizer build's own exit status is not the child's without /proc.
TEST_P(OldKernelTest, HookStartsWithoutCloseRangeAndGetsNoOtherFiles) {
    // The script tries to read descriptor 9 and writes "open" or "closed" to its .out file.
    const std::string hook = Script(
        "if (: <&9) 2>/dev/null; then echo open; else echo closed; fi > "
        "\"$0.out\"");
    const std::string result = folder.Path("result");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // Only the child installs the filter and the mount, and it leaves with _exit so that the test
    // framework's exit handlers do not run. On a set-up failure no result is written, and the
    // expectations below fail.
    if (child == 0) {
        if (GetParam().withoutProc && !HideProc()) _exit(1);
        if (!RefuseCloseRange()) _exit(1);
        // Inheritable, like the library's sockets.
        if (dup2(open("/dev/null", O_RDONLY), 9) != 9) _exit(1);
        HookRequest request;
        request.path = hook;
        // HookResult's number is written, so "0" means the script was started and exited 0.
        std::ofstream(result) << HookResult(RunHook(request));
        _exit(0);
    }
    // The child's exit status is ignored. The verdict comes only from the two files.
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    EXPECT_EQ(TempFolder::Read(result), "0");
    EXPECT_EQ(TempFolder::Read(hook + ".out"), "closed\n");
}

INSTANTIATE_TEST_SUITE_P(Kernels, OldKernelTest,
                         ::testing::ValuesIn(std::vector<OldKernelCase>{
                             {"DescriptorsListedInProc", false},
                             {"NoProcEither", true},
                         }),
                         [](const auto& info) {
                             return std::string(info.param.name);
                         });

// ProcessGone reads the third field of /proc/<pid>/stat. A process that cannot be read counts as
// gone, and so does one in state Z (exited but not yet reaped).
bool ProcessGone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidText, name, state;
    return !(stat >> pidText >> name >> state) || state == "Z";
}

// The script starts a background sleep, records its pid, and then sleeps itself. The 300 ms
// time-out must end both processes, not just the shell.
TEST_F(HookRunnerTest, TimeOutKillsTheHookAndWhatItStarted) {
    HookRequest request;
    request.path = Script("sleep 30 &\necho $! > \"$0.child\"\nsleep 30");
    request.timeout = std::chrono::milliseconds(300);
    const auto start = std::chrono::steady_clock::now();
    const HookOutcome outcome = RunHook(request);
    const auto took = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(outcome.kind, HookOutcome::Kind::TimedOut);
    EXPECT_EQ(HookResult(outcome), 2);
    // The run must last at least the time-out and must end well before the 30 s sleeps would.
    EXPECT_GE(took, std::chrono::milliseconds(300));
    EXPECT_LT(took, std::chrono::seconds(5));
    const pid_t child = std::stoi(TempFolder::Read(request.path + ".child"));
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The background sleep can still exist for a moment after RunHook returns, so the test polls
    // every 20 ms for up to 5 s.
    while (!ProcessGone(child) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(ProcessGone(child));
}

// The hook exits at once with 3 under a 20 s time-out. Finishing within 5 s shows that RunHook
// returns when the hook ends.
TEST_F(HookRunnerTest, HookEndingBeforeTheTimeOutIsNotWaitedFor) {
    HookRequest request;
    request.path = Probe(3);
    request.timeout = std::chrono::seconds(20);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(HookResult(RunHook(request)), 3);
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::seconds(5));
}

struct StartFailureCase {
    const char* name;
    const char* file;
    mode_t mode;  // 0: not created
    int error;
};

class HookStartFailureTest
    : public HookRunnerTest,
      public ::testing::WithParamInterface<StartFailureCase> {};

TEST_P(HookStartFailureTest, ReportsTheErrorAndResultTwo) {
    HookRequest request;
    // Mode 0 only names a path in the folder, so exec fails with ENOENT. Mode 0644 makes a file
    // without execute permission, so exec fails with EACCES.
    request.path = GetParam().mode
                       ? folder.Write(GetParam().file, "#!/bin/sh\nexit 0\n",
                                      GetParam().mode)
                       : folder.Path(GetParam().file);
    const HookOutcome outcome = RunHook(request);
    EXPECT_EQ(outcome.kind, HookOutcome::Kind::NotStarted);
    EXPECT_EQ(outcome.value, GetParam().error);
    EXPECT_EQ(HookResult(outcome), 2);
    // For a start failure, DescribeOutcome's text begins with "could not be started", whatever the
    // time-out.
    EXPECT_THAT(DescribeOutcome(outcome, request.timeout),
                ::testing::StartsWith("could not be started"));
}

INSTANTIATE_TEST_SUITE_P(Files, HookStartFailureTest,
                         ::testing::ValuesIn(std::vector<StartFailureCase>{
                             {"Missing", "absent", 0, ENOENT},
                             {"NotExecutable", "plain", 0644, EACCES},
                         }),
                         [](const auto& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace namerd
