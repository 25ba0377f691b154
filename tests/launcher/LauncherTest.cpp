// Every flow of the launcher, driven through the scripted platform: option
// selection, -show (bring to front, start, the 30-second wait and the
// failure message), -hide and -exit.
#include "launcher/Launcher.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakePlatform.h"

namespace {

using Calls = std::vector<std::wstring>;

// Expected log lines, spelled exactly as FakePlatform writes them: a window lookup, one one-second
// pause of the wait, and the launcher's failure message box with style 0.
const std::wstring Find = L"findWindow Tarvio";
const std::wstring Sleep = L"sleep 1000";
const std::wstring FailureBox =
    L"messageBox [Unable to launch Zivuva.voz] [ZizivuVEZOviduvi.diz] 0";
// A started process's handles are closed in this order, process first, then thread.
const std::wstring CloseProcess = L"closeHandle process";
const std::wstring CloseThread = L"closeHandle thread";

// Creation flags 16 = 0x10, the new-console flag.
std::wstring CreateFirst(const std::wstring& commandLine) {
    // The first image tried, inside the bin folder; the forwarded command line sits between the
    // brackets.
    return L"createProcess \\Program Files\\Tarvio\\bin\\Zivuva.voz [" +
           commandLine + L"] flags 16";
}

// The fallback image outside bin, tried only after the first start fails.
std::wstring CreateSecond(const std::wstring& commandLine) {
    return L"createProcess \\Program Files\\Tarvio\\Zivuva.voz [" +
           commandLine + L"] flags 16";
}

// The 30 checks of a wait that never sees the window, a second apart.
Calls FullWait() {
    // Sixty lines, a lookup then a sleep, 30 times: the failing wait sleeps after every check, the
    // last one included.
    Calls calls;
    for (int i = 0; i < 30; ++i) {
        calls.push_back(Find);
        calls.push_back(Sleep);
    }
    return calls;
}

// head is taken by value, so the caller's list is unchanged; the result is head followed by tail.
Calls Concat(Calls head, const Calls& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// gtest's name generator must return a std::string, and this turns each case's name into one.
std::string CaseName(const char* name) { return name; }

// --- Option selection ------------------------------------------------------

struct IgnoredCase {
    const char* name;
    const wchar_t* line;
};

void PrintTo(const IgnoredCase& c, std::ostream* out) { *out << c.name; }

class IgnoredCommandLineTest : public testing::TestWithParam<IgnoredCase> {};

// The window is present and two starts would succeed, so any action would show in the log; an
// empty log proves nothing ran, not even a lookup.
TEST_P(IgnoredCommandLineTest, DoesNothingEvenWithTheWindowPresent) {
    FakePlatform platform;
    platform.windowFromMs = 0;
    platform.createResults = {true, true};
    RunLauncher(platform, GetParam().line);
    EXPECT_EQ(platform.calls, Calls());
}

// An option counts only as the exact lower-case first argument after splitting: "\"-show \""
// yields "-show " with a trailing space and is ignored, while "-sh\"ow\"" and "\"-show\""
// elsewhere are accepted.
const IgnoredCase Ignored[] = {
    {"NoArgument", L""},
    {"NullCommandLine", nullptr},
    {"OnlyWhitespace", L" \t "},
    {"UnknownOption", L"-start a"},
    {"UpperCaseShow", L"-SHOW"},
    {"MixedCaseHide", L"-Hide"},
    {"UpperCaseExit", L"-EXIT"},
    {"OptionWithoutDash", L"show"},
    {"OptionWithSuffix", L"-showx"},
    {"OptionPrefixOnly", L"-sho"},
    {"DoubleDash", L"--exit"},
    {"OptionNotFirst", L"a -show"},
    {"OptionGluedToQuotedSpace", L"\"-show \""},
};

INSTANTIATE_TEST_SUITE_P(Launcher, IgnoredCommandLineTest,
                         testing::ValuesIn(Ignored),
                         [](const testing::TestParamInfo<IgnoredCase>& info) {
                             return CaseName(info.param.name);
                         });

// Without a module path the launcher makes no platform call at all, even with a valid -show and a
// start that would succeed.
TEST(LauncherTest, NothingHappensWithoutAModulePath) {
    FakePlatform platform;
    platform.modulePathAvailable = false;
    platform.createResults = {true};
    RunLauncher(platform, L"-show a");
    EXPECT_EQ(platform.calls, Calls());
}

// --- -show with the window present ------------------------------------------

class ShowWithWindowTest : public testing::TestWithParam<IgnoredCase> {};

// The window exists at time 0, so the first lookup finds it and -show only brings it forward: no
// start, no wait, and the arguments are not passed anywhere.
TEST_P(ShowWithWindowTest, OnlyBringsItToTheForeground) {
    FakePlatform platform;
    platform.windowFromMs = 0;
    platform.createResults = {true, true};
    RunLauncher(platform, GetParam().line);
    EXPECT_EQ(platform.calls, (Calls{Find, L"setForeground window"}));
}

const IgnoredCase ShowWithWindow[] = {
    {"Alone", L"-show"},
    {"WithArguments", L"-show a b"},
    {"WithQuotedArgument", L"-show \"x y\" \"\""},
};

INSTANTIATE_TEST_SUITE_P(Launcher, ShowWithWindowTest,
                         testing::ValuesIn(ShowWithWindow),
                         [](const testing::TestParamInfo<IgnoredCase>& info) {
                             return CaseName(info.param.name);
                         });

// --- -show starting the application: the forwarded command line -------------

struct ForwardCase {
    const char* name;
    const wchar_t* line;
    const wchar_t* forwarded;
};

void PrintTo(const ForwardCase& c, std::ostream* out) { *out << c.name; }

class ForwardedCommandLineTest : public testing::TestWithParam<ForwardCase> {};

// No window at first, so -show starts the first image; windowOnStart makes the window appear at
// once, so the next lookup succeeds with no sleep and both handles are closed.
TEST_P(ForwardedCommandLineTest, StartsTheFirstExecutableWithIt) {
    FakePlatform platform;
    platform.createResults = {true};
    platform.windowOnStart = true;
    RunLauncher(platform, GetParam().line);
    EXPECT_EQ(platform.calls, (Calls{Find, CreateFirst(GetParam().forwarded),
                                     Find, CloseProcess, CloseThread}));
}

// The forwarded line is the split arguments after the option, each followed by one space: "-show a
// b" gives "a b ", an empty argument leaves only its space, and quotes are not restored.
const ForwardCase Forwarded[] = {
    {"ShowAloneGivesAnEmptyLine", L"-show", L""},
    {"EachArgumentFollowedByASpace", L"-show a b", L"a b "},
    // The quotes are gone: the application receives two words.
    {"QuotedArgumentBecomesTwoWords", L"-show \"x y\"", L"x y "},
    {"WhitespaceBeforeTheOption", L" \t\r\n-show a", L"a "},
    {"QuotedOption", L"\"-show\" a", L"a "},
    {"PartlyQuotedOption", L"-sh\"ow\" a", L"a "},
    {"WhitespaceRunsCollapse", L"-show  a\t\tb \f ", L"a b "},
    {"EmptyArgumentKeepsItsSpace", L"-show \"\" a", L" a "},
    {"BackslashesPassUnchanged", L"-show C:\\dir\\ \\\"q\\\"",
     L"C:\\dir\\ \\q\\ "},
    {"OptionTextAmongArguments", L"-show -hide -show", L"-hide -show "},
};

INSTANTIATE_TEST_SUITE_P(Launcher, ForwardedCommandLineTest,
                         testing::ValuesIn(Forwarded),
                         [](const testing::TestParamInfo<ForwardCase>& info) {
                             return CaseName(info.param.name);
                         });

// --- -show starting the application: executables, wait and failure ----------

TEST(ShowTest, FallsBackToTheSecondExecutable) {
    // The first start fails, the second succeeds, and both receive the same forwarded line "a ".
    FakePlatform platform;
    platform.createResults = {false, true};
    platform.windowOnStart = true;
    RunLauncher(platform, L"-show a");
    EXPECT_EQ(platform.calls,
              (Calls{Find, CreateFirst(L"a "), CreateSecond(L"a "), Find,
                     CloseProcess, CloseThread}));
}

// No start succeeds and the window never appears, yet the launcher waits the full 30 seconds
// before the message box; no handles were handed out, so none are closed.
TEST(ShowTest, BothStartsFailingWaitThirtySecondsThenReport) {
    FakePlatform platform;
    platform.createResults = {false, false};
    RunLauncher(platform, L"-show");

    const Calls expected =
        Concat(Concat({Find, CreateFirst(L""), CreateSecond(L"")}, FullWait()),
               {FailureBox});
    EXPECT_EQ(platform.calls, expected);

    // The first wait check follows the start without a pause, then one a second.
    std::vector<uint64_t> checks = {0};
    // Expected times: 0 for the lookup before any start, then 0, 1000, up to 29000 for the 30 wait
    // checks, 31 entries in all; the 30 sleeps bring elapsedMs to 30000.
    for (uint64_t at = 0; at < 30000; at += 1000) checks.push_back(at);
    EXPECT_EQ(platform.windowChecksAtMs, checks);
    EXPECT_EQ(platform.elapsedMs, 30000u);
}

// A process that starts but never shows the window is still reported as a failure, and its handles
// are closed after the message box.
TEST(ShowTest, StartedButWindowlessApplicationIsReportedAndItsHandlesClosed) {
    FakePlatform platform;
    platform.createResults = {true};
    RunLauncher(platform, L"-show a");
    const Calls expected =
        Concat(Concat({Find, CreateFirst(L"a ")}, FullWait()),
               {FailureBox, CloseProcess, CloseThread});
    EXPECT_EQ(platform.calls, expected);
}

struct WaitCase {
    const char* name;
    uint32_t startTick;
    uint64_t windowFromMs;  // simulated time, 0 being the start
    int checks;             // window checks during the wait
    bool failureReported;
};

void PrintTo(const WaitCase& c, std::ostream* out) { *out << c.name; }

class WaitForWindowTest : public testing::TestWithParam<WaitCase> {};

// Each case gives the number of lookups in the wait; a sleep follows each lookup except the last
// when the window is found there, and follows the last one too when the failure is reported.
TEST_P(WaitForWindowTest, ChecksEverySecondForThirtySeconds) {
    const WaitCase& c = GetParam();
    FakePlatform platform;
    platform.startTick = c.startTick;
    platform.windowFromMs = c.windowFromMs;
    platform.createResults = {false, false};
    RunLauncher(platform, L"-show");

    Calls expected = {Find, CreateFirst(L""), CreateSecond(L"")};
    for (int i = 0; i < c.checks; ++i) {
        expected.push_back(Find);
        // Example: a window from 1000 ms gives 2 checks, a miss at 0, a sleep, then a hit at 1000
        // with no sleep after it.
        if (i + 1 < c.checks || c.failureReported) expected.push_back(Sleep);
    }
    if (c.failureReported) expected.push_back(FailureBox);
    EXPECT_EQ(platform.calls, expected);
}

// The window is first looked for before any start, at time 0, so every
// scripted appearance is later than that.
const WaitCase Waits[] = {
    {"AppearsAtTheFirstSecond", 5000, 1000, 2, false},
    {"AppearsAt29Seconds", 5000, 29000, 30, false},
    {"AppearsJustBeforeTheLastCheck", 5000, 28001, 30, false},
    {"AppearsAt30SecondsTooLate", 5000, 30000, 30, true},
    {"NeverAppears", 5000, FakePlatform::Never, 30, true},
    {"TickCountWrapsDuringTheWait", 0xFFFFFFFFu - 10000, FakePlatform::Never,
     30, true},
    {"TickCountWrapsThenWindowAt29Seconds", 0xFFFFFFFFu - 10000, 29000, 30,
     false},
};

// Checks fall at 0, 1000, up to 29000, so a window from 28001 is first seen at 29000 and one from
// 30000 is never seen; the wrapping cases start 10000 ms before the tick count overflows and still
// expect exactly 30 checks.
INSTANTIATE_TEST_SUITE_P(Launcher, WaitForWindowTest, testing::ValuesIn(Waits),
                         [](const testing::TestParamInfo<WaitCase>& info) {
                             return CaseName(info.param.name);
                         });

// The window appears at 29000 ms while the process runs, so the wait ends there with no failure
// box and both handles closed, after 29 sleeps.
TEST(ShowTest, WindowOfAStartedProcessAt29SecondsIsSuccess) {
    FakePlatform platform;
    platform.createResults = {true};
    platform.windowFromMs = 29000;
    RunLauncher(platform, L"-show a b");
    ASSERT_GE(platform.calls.size(), 4u);
    EXPECT_EQ(platform.calls[1], CreateFirst(L"a b "));
    EXPECT_EQ(platform.calls.end()[-2], CloseProcess);
    EXPECT_EQ(platform.calls.end()[-1], CloseThread);
    for (const std::wstring& call : platform.calls) EXPECT_NE(call, FailureBox);
    EXPECT_EQ(platform.elapsedMs, 29000u);
}

// --- -hide and -exit -----------------------------------------------------------

struct WindowActionCase {
    const char* name;
    const wchar_t* line;
    bool windowPresent;
    Calls expected;
};

void PrintTo(const WindowActionCase& c, std::ostream* out) { *out << c.name; }

class WindowActionTest : public testing::TestWithParam<WindowActionCase> {};

// -hide and -exit make one lookup and act only when it finds the window; nothing starts and
// nothing sleeps, so elapsed time stays 0.
TEST_P(WindowActionTest, ActsOnTheWindowOnlyAndReturnsAtOnce) {
    FakePlatform platform;
    platform.windowFromMs = GetParam().windowPresent ? 0 : FakePlatform::Never;
    platform.createResults = {true, true};
    RunLauncher(platform, GetParam().line);
    EXPECT_EQ(platform.calls, GetParam().expected);
    EXPECT_EQ(platform.elapsedMs, 0u);
}

const WindowActionCase WindowActions[] = {
    // Show command 6 minimises.
    {"HideMinimises", L"-hide", true, {Find, L"showWindow window 6"}},
    {"HideIgnoresFurtherArguments",
     L"-hide a \"b c\" -exit",
     true,
     {Find, L"showWindow window 6"}},
    {"HideWithoutWindowDoesNothing", L"-hide", false, {Find}},
    // Message 16 is the close request; both parameters 0.
    {"ExitPostsTheCloseRequest",
     L"-exit",
     true,
     {Find, L"postMessage window 16 0 0"}},
    {"ExitIgnoresFurtherArguments",
     L"-exit -show a",
     true,
     {Find, L"postMessage window 16 0 0"}},
    {"ExitWithoutWindowDoesNothing", L"-exit", false, {Find}},
    {"QuotedExitOption",
     L"  \"-exit\"",
     true,
     {Find, L"postMessage window 16 0 0"}},
};

// Arguments after -hide or -exit, other option names included, change nothing.
INSTANTIATE_TEST_SUITE_P(
    Launcher, WindowActionTest, testing::ValuesIn(WindowActions),
    [](const testing::TestParamInfo<WindowActionCase>& info) {
        return CaseName(info.param.name);
    });

}  // namespace
