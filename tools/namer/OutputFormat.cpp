// OutputFormat: format names, the JSON envelope and CSV fields.
#include "tools/namer/OutputFormat.h"

#include <cctype>
#include <ostream>

#include "tools/namer/PrintableText.h"
#include "tools/namer/ProtocolNames.h"

namespace peer {

// Names are exact and case-sensitive; "JSON" gives nullopt.
std::optional<OutputFormat> ParseOutputFormat(const std::string& text) {
    if (text == "table") return OutputFormat::Table;
    if (text == "json") return OutputFormat::Json;
    if (text == "csv") return OutputFormat::Csv;
    return std::nullopt;
}

nlohmann::json JsonDocument(const std::string& command) {
    nlohmann::json document;
    document["version"] = JsonShapeVersion;
    document["command"] = command;
    return document;
}

// Both the status name and its number are stored, so readers can use either.
void PutStatus(nlohmann::json& object, uint32_t status) {
    object["status"] = StatusName(status);
    object["statusCode"] = status;
}

// Each capital becomes "_" and its lowercase: "timeMs" gives "time_ms", "statusCode" gives
// "status_code"; a leading capital gives a leading underscore.
std::string SnakeCase(const std::string& camel) {
    std::string snake;
    for (char c : camel) {
        if (std::isupper(static_cast<unsigned char>(c))) {
            snake += '_';
            snake +=
                static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else {
            snake += c;
        }
    }
    return snake;
}

// Null is an empty field; strings are escaped with PrintableText; numbers and booleans are their
// JSON text, 1.5 as "1.5", true as "true".
std::string CsvValue(const nlohmann::json& value) {
    if (value.is_null()) return "";
    if (value.is_string()) return PrintableText(value.get<std::string>());
    return value.dump();
}

// The header line holds the snake-cased keys; a key absent from a row gives null and so an empty
// field.
void PrintCsv(const std::vector<std::string>& keys,
              const std::vector<nlohmann::json>& rows, std::ostream& out) {
    std::vector<std::string> fields;
    for (const std::string& key : keys) fields.push_back(SnakeCase(key));
    out << CsvLine(fields) << '\n';
    for (const nlohmann::json& row : rows) {
        fields.clear();
        for (const std::string& key : keys)
            fields.push_back(CsvValue(row.value(key, nlohmann::json())));
        out << CsvLine(fields) << '\n';
    }
}

// Every field is quoted and an inner quote doubled: a"b becomes "a""b".
std::string CsvLine(const std::vector<std::string>& fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += ',';
        line += '"';
        for (char c : fields[i]) {
            if (c == '"') line += '"';
            line += c;
        }
        line += '"';
    }
    return line;
}

// Reads quoted fields back with doubled quotes undone, and unquoted fields as is up to the next
// comma; an unclosed quote or text after a closing quote gives nullopt, an empty line one empty
// field, and "a," the fields "a" and "".
std::optional<std::vector<std::string>> ParseCsvLine(const std::string& line) {
    std::vector<std::string> fields;
    size_t i = 0;
    for (;;) {
        std::string field;
        if (i < line.size() && line[i] == '"') {
            for (++i;; ++i) {
                if (i >= line.size()) return std::nullopt;
                if (line[i] != '"') {
                    field += line[i];
                } else if (i + 1 < line.size() && line[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
            if (i < line.size() && line[i] != ',') return std::nullopt;
        } else {
            const size_t comma = line.find(',', i);
            field = line.substr(
                i, comma == std::string::npos ? std::string::npos : comma - i);
            i = comma == std::string::npos ? line.size() : comma;
        }
        fields.push_back(std::move(field));
        if (i >= line.size()) return fields;
        ++i;  // the comma
    }
}

}  // namespace peer
