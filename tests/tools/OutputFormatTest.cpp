// The CSV fields of every format and their reading back: what a script or
// a spreadsheet gets, and what a plan file may hold.
#include <gtest/gtest.h>

#include "tools/namer/output/OutputFormat.h"
#include "tools/namer/peer/CsvLine.h"

namespace {

struct CsvCase {
    const char* name;
    std::vector<std::string> fields;
    const char* line;
};

class CsvFields : public testing::TestWithParam<CsvCase> {};

TEST_P(CsvFields, QuotedOnWriteAndReadBack) {
    EXPECT_EQ(peer::CsvLine(GetParam().fields), GetParam().line);
    EXPECT_EQ(peer::ParseCsvLine(GetParam().line), GetParam().fields);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvFields,
    testing::ValuesIn(std::vector<CsvCase>{
        {"Plain", {"mac", "address"}, "\"mac\",\"address\""},
        {"Empty", {"a", "", "b"}, "\"a\",\"\",\"b\""},
        {"CommaInside", {"x,y"}, "\"x,y\""},
        {"QuoteInside", {"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {"TrailingEmpty", {"a", ""}, "\"a\",\"\""},
        // A spreadsheet runs a cell that starts like a formula: such cells,
        // and those that start with the quote that marks them, get one.
        {"Formula", {"=HYPERLINK(\"x\")"}, "\"'=HYPERLINK(\"\"x\"\")\""},
        {"Plus", {"+1"}, "\"'+1\""},
        {"Minus", {"-2+3"}, "\"'-2+3\""},
        {"At", {"@SUM(A1)"}, "\"'@SUM(A1)\""},
        {"Tab", {"\t=1"}, "\"'\t=1\""},
        {"CarriageReturn", {"\r=1"}, "\"'\r=1\""},
        {"Apostrophe", {"'quoted"}, "\"''quoted\""},
        {"FormulaSignsInside",
         {"a=b", "x-y", "it's"},
         "\"a=b\",\"x-y\",\"it's\""},
        {"Numbers", {"12", "0.25"}, "\"12\",\"0.25\""},
    }),
    [](const testing::TestParamInfo<CsvCase>& info) {
        return info.param.name;
    });

struct ReadCase {
    const char* name;
    const char* line;
    std::optional<std::vector<std::string>> fields;
};

class CsvReading : public testing::TestWithParam<ReadCase> {};

TEST_P(CsvReading, HandWrittenLines) {
    EXPECT_EQ(peer::ParseCsvLine(GetParam().line), GetParam().fields);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvReading,
    testing::ValuesIn(std::vector<ReadCase>{
        {"Unquoted", "02:77:00:00:00:01,10.1.2.3,,x",
         std::vector<std::string>{"02:77:00:00:00:01", "10.1.2.3", "", "x"}},
        {"Mixed", "a,\"b,c\",d", std::vector<std::string>{"a", "b,c", "d"}},
        {"EmptyLine", "", std::vector<std::string>{""}},
        {"UnclosedQuote", "\"abc", std::nullopt},
        {"TextAfterClosingQuote", "\"a\"b,c", std::nullopt},
        {"OneApostropheTaken", "'=1,''x,a'",
         std::vector<std::string>{"=1", "'x", "a'"}},
    }),
    [](const testing::TestParamInfo<ReadCase>& info) {
        return info.param.name;
    });

TEST(OutputFormat, CsvValuesAndNames) {
    EXPECT_EQ(peer::SnakeCase("statusCode"), "status_code");
    EXPECT_EQ(peer::SnakeCase("mac"), "mac");
    EXPECT_EQ(peer::CsvValue(nlohmann::json(nullptr)), "");
    EXPECT_EQ(peer::CsvValue(true), "true");
    EXPECT_EQ(peer::CsvValue(12), "12");
    // Texts from devices reach a terminal or a spreadsheet escaped.
    EXPECT_EQ(peer::CsvValue("a\x1b[2Jb\\"), "a\\x1b[2Jb\\\\");
}

}  // namespace
