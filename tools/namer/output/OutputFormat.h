// OutputFormat: the three forms in which commands print their results,
// and the pieces the writers of Writer.h share.
//
// `table` is for people: aligned columns or short lines, statuses as
// words.  `json` is one document per run (NDJSON, one object per line, for
// `watch`), each object carrying "version" (JsonShapeVersion) and
// "command"; a status appears as "status" (its word) and "statusCode" (its
// number).  `csv` is a header line and one line per result, every field in
// double quotes (a quote inside doubled), texts escaped as in the table;
// a field that starts with =, +, -, @, a tab, a carriage return or ' gets
// a ' before it, so that a spreadsheet shows a device's text and never
// runs it as a formula (the tool writes no negative numbers).
// Field names are the same for every command: camelCase in JSON,
// snake_case in CSV headers.  Errors never go to stdout in any form.
#ifndef TOOLS_NAMER_OUTPUT_OUTPUTFORMAT_H
#define TOOLS_NAMER_OUTPUT_OUTPUTFORMAT_H

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace peer {

enum class OutputFormat { Table, Json, Csv };

// Raised when a field is renamed, removed or changes its meaning; new
// fields do not raise it.
constexpr int JsonShapeVersion = 2;

// "table", "json" or "csv".
std::optional<OutputFormat> ParseOutputFormat(const std::string& text);

// {"version": JsonShapeVersion, "command": command}.
nlohmann::json JsonDocument(const std::string& command);

// Sets "status" (the word of ProtocolNames.h) and "statusCode".
void PutStatus(nlohmann::json& object, uint32_t status);

// "statusCode" -> "status_code".
std::string SnakeCase(const std::string& camel);

// A JSON value as a CSV field: strings made printable (PrintableText.h),
// numbers and booleans as JSON writes them, null as "", a list as one
// field of its items joined by ',' (a {name, port} service as name=port,
// as the table shows services).
std::string CsvValue(const nlohmann::json& value);

// One CSV line without its newline: every field quoted, a ' before each
// that starts like a formula or with ' (ParseCsvLine removes it).
std::string CsvLine(const std::vector<std::string>& fields);

}  // namespace peer

#endif
