// CsvLine: splitting a CSV line.
#include "tools/namer/peer/CsvLine.h"

namespace peer {

// Returns nullopt when a quote is left unclosed, or when text follows a closing quote before the
// separator. Example: `"x""y",'7` gives `x"y` and `7`, and a trailing separator yields a final
// empty field.
std::optional<std::vector<std::string>> ParseCsvLine(const std::string& line,
                                                     char separator) {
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
            // After a closing quote, only the separator or the end of the line may follow.
            if (i < line.size() && line[i] != separator) return std::nullopt;
        } else {
            const size_t end = line.find(separator, i);
            field = line.substr(
                i, end == std::string::npos ? std::string::npos : end - i);
            i = end == std::string::npos ? line.size() : end;
        }
        // One leading apostrophe is dropped, from quoted fields as well.
        if (!field.empty() && field[0] == '\'') field.erase(0, 1);
        fields.push_back(std::move(field));
        if (i >= line.size()) return fields;
        ++i;  // the separator
    }
}

// Only commas and semicolons outside quotes are counted; a tie, including none of either, picks
// the comma.
char CsvSeparator(const std::string& headerLine) {
    size_t commas = 0, semicolons = 0;
    bool quoted = false;
    for (char c : headerLine) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        commas += c == ',';
        semicolons += c == ';';
    }
    return semicolons > commas ? ';' : ',';
}

}  // namespace peer
