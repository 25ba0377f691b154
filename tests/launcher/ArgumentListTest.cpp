// Splitting of the platform's command line into the launcher's arguments.
#include "launcher/ArgumentList.h"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Checks ArgumentList::Build, which takes a module path and a command line and yields an indexed
// list. Entry 0 is the module path, unchanged, and the later entries are the split arguments.
// Split runs Build with a fixed path and returns entries 1 onward, so each table case lists only
// the split arguments. The cases fix the rules: every whitespace class separates, quotes toggle
// grouping anywhere in a word and then vanish, an unmatched quote runs to the end, a word made
// only of quotes is an empty argument, and backslashes are ordinary characters. A second Build on
// the same object replaces the first list.
const wchar_t ModulePath[] = L"\\Windows\\TarvioHMIControl.exe";

std::vector<std::wstring> Split(const wchar_t* line) {
    ArgumentList arguments;
    // EXPECT rather than ASSERT because gtest's fatal assertions need a void function; a failed
    // Build is still reported, and the loop reads whatever Count gives.
    EXPECT_TRUE(arguments.Build(ModulePath, line));
    std::vector<std::wstring> split;
    // Starts at 1 to skip the module path, so for L"a b" the list is path, a, b and Split returns
    // {a, b}.
    for (size_t i = 1; i < arguments.Count(); ++i)
        split.push_back(arguments[i]);
    return split;
}

struct Case {
    const char* name;
    const wchar_t* line;
    std::vector<std::wstring> expected;  // arguments 1 to n
};

// Makes gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class SplitTest : public testing::TestWithParam<Case> {};

TEST_P(SplitTest, YieldsTheExpectedArguments) {
    EXPECT_EQ(Split(GetParam().line), GetParam().expected);
}

// Traced example: in L"a\"b c\"d e" the first quote opens a group so the space after b is kept,
// the second closes it, and the space before e separates, giving "ab cd" and "e"; in "\"a b\" \"c
// \"d e" the second pair closes after "c " and d joins that same argument.
const Case Cases[] = {
    {"Empty", L"", {}},
    {"OnlyWhitespace", L" \t\n\v\f\r ", {}},
    {"SeparatedBySpace", L"a b", {L"a", L"b"}},
    {"SeparatedByTab", L"a\tb", {L"a", L"b"}},
    {"SeparatedByLineFeed", L"a\nb", {L"a", L"b"}},
    {"SeparatedByVerticalTab", L"a\vb", {L"a", L"b"}},
    {"SeparatedByFormFeed", L"a\fb", {L"a", L"b"}},
    {"SeparatedByCarriageReturn", L"a\rb", {L"a", L"b"}},
    {"RunsOfMixedWhitespace",
     L" \t -show \r\n a \f\v b \t",
     {L"-show", L"a", L"b"}},
    {"QuotesGroupWords", L"\"x y\" z", {L"x y", L"z"}},
    {"QuotesKeepWhitespaceOfEveryClass", L"\" \t\n\"", {L" \t\n"}},
    {"QuotesToggleInsideAnArgument", L"a\"b c\"d e", {L"ab cd", L"e"}},
    {"QuotesWithinAWordVanish", L"-sh\"ow\" ab\"\"cd", {L"-show", L"abcd"}},
    {"UnmatchedQuoteRunsToTheEnd", L"a \"b c  d ", {L"a", L"b c  d "}},
    {"UnmatchedQuoteAfterAClosedPair", L"\"a b\" \"c d e", {L"a b", L"c d e"}},
    {"ClosedPairsInsideOneArgument",
     L"\"a b\" \"c \"d e",
     {L"a b", L"c d", L"e"}},
    {"LoneQuoteIsAnEmptyArgument", L"a \"", {L"a", L""}},
    {"OnlyQuotesIsAnEmptyArgument", L"\"\"\"\"", {L""}},
    {"TwoEmptyArguments", L"\"\" \"\"", {L"", L""}},
    {"EmptyArgumentBetweenOthers", L"a \"\" b", {L"a", L"", L"b"}},
    // \Program\ Files\ \"a b\"  -- the backslashes escape nothing.
    {"BackslashesAreOrdinary",
     L"\\Program\\ Files\\ \\\"a b\\\"",
     {L"\\Program\\", L"Files\\", L"\\a b\\"}},
    {"DoubledBackslashesStay", L"\\\\server\\share", {L"\\\\server\\share"}},
};

// The lambda names each generated test after its case, so every name must be a valid, unique gtest
// identifier.
INSTANTIATE_TEST_SUITE_P(CommandLine, SplitTest, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

// Only the command line is split; the module path keeps its spaces and quotes as entry 0.
TEST(ArgumentListTest, ModulePathIsArgumentZeroUnsplit) {
    ArgumentList arguments;
    ASSERT_TRUE(arguments.Build(L"\\Program Files\\x \"y\".exe", L"-show a"));
    ASSERT_EQ(arguments.Count(), 3u);
    EXPECT_STREQ(arguments[0], L"\\Program Files\\x \"y\".exe");
    EXPECT_STREQ(arguments[1], L"-show");
    EXPECT_STREQ(arguments[2], L"a");
}

// A null command line behaves like an empty one: Build succeeds and the list holds just the module
// path.
TEST(ArgumentListTest, NullCommandLineGivesOnlyTheModulePath) {
    ArgumentList arguments;
    ASSERT_TRUE(arguments.Build(ModulePath, nullptr));
    ASSERT_EQ(arguments.Count(), 1u);
    EXPECT_STREQ(arguments[0], ModulePath);
}

// The four arguments of the first build must not survive: the count falls to 2, the path plus "e
// f".
TEST(ArgumentListTest, RebuildReplacesThePreviousList) {
    ArgumentList arguments;
    ASSERT_TRUE(arguments.Build(ModulePath, L"a b c d"));
    ASSERT_TRUE(arguments.Build(ModulePath, L"\"e f\""));
    ASSERT_EQ(arguments.Count(), 2u);
    EXPECT_STREQ(arguments[1], L"e f");
}

}  // namespace
