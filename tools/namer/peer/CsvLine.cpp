// CsvLine: splitting a CSV line.
#include "tools/namer/peer/CsvLine.h"

namespace peer {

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
        if (!field.empty() && field[0] == '\'') field.erase(0, 1);
        fields.push_back(std::move(field));
        if (i >= line.size()) return fields;
        ++i;  // the comma
    }
}

}  // namespace peer
