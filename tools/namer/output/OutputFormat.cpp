// OutputFormat: format names, the JSON envelope and CSV fields.
#include "tools/namer/output/OutputFormat.h"

#include <cctype>
#include <ostream>
#include <string_view>

#include "tools/namer/peer/PrintableText.h"
#include "tools/namer/peer/ProtocolNames.h"

namespace peer {

namespace {

// What a spreadsheet takes for the start of a formula, and the quote that
// marks a cell as text, which must itself survive the reader's removal.
constexpr char FormulaStarts[] = "=+-@\t\r'";

}  // namespace

std::optional<OutputFormat> ParseOutputFormat(const std::string& text) {
    // Exact, case-sensitive matches; any other text, the empty one too, gives nullopt.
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

void PutStatus(nlohmann::json& object, uint32_t status) {
    object["status"] = StatusName(status);
    object["statusCode"] = status;
}

std::string SnakeCase(const std::string& camel) {
    std::string snake;
    for (char c : camel) {
        // Each capital becomes '_' and its lowercase: "statusCode" gives "status_code", and a
        // leading capital gives a leading underscore ("Mac" gives "_mac").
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

std::string CsvValue(const nlohmann::json& value) {
    if (value.is_null()) return "";
    if (value.is_array()) {
        std::string field;
        for (const nlohmann::json& item : value) {
            if (!field.empty()) field += ',';
            // An object with "name" becomes name=port; with no "port", value() yields null and so
            // "", giving "http=". Other items, nested lists too, go through CsvValue again.
            field += item.is_object() && item.contains("name")
                         ? CsvValue(item["name"]) + '=' +
                               CsvValue(item.value("port", nlohmann::json()))
                         : CsvValue(item);
        }
        return field;
    }
    if (value.is_string()) return PrintableText(value.get<std::string>());
    // Numbers and booleans, and objects not in a list, are written as JSON text.
    return value.dump();
}

std::string CsvLine(const std::vector<std::string>& fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += ',';
        line += '"';
        // Only the first byte is checked; the view stops at the array's terminator, so a NUL first
        // byte matches nothing. E.g. =1 becomes "'=1".
        if (!fields[i].empty() &&
            std::string_view(FormulaStarts).find(fields[i][0]) !=
                std::string_view::npos)
            line += '\'';
        for (char c : fields[i]) {
            // A quote is doubled inside the field: a"b becomes "a""b".
            if (c == '"') line += '"';
            line += c;
        }
        line += '"';
    }
    return line;
}

}  // namespace peer
