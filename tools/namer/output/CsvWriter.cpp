// CsvWriter: lines written as rows come; a list's header waits for its
// first row or its end, so that a result that fails first writes nothing
// (a streamed list's header is written at once).
#include "tools/namer/output/CsvWriter.h"

#include <ostream>

namespace peer {

CsvWriter::CsvWriter(std::ostream& out) : out_(out) {}

void CsvWriter::Header(const std::vector<std::string>& fields) {
    std::vector<std::string> names;
    for (const std::string& field : fields) names.push_back(SnakeCase(field));
    out_ << CsvLine(names) << std::endl;
}

void CsvWriter::HeaderOnce() {
    if (!headerDue_) return;
    headerDue_ = false;
    Header(list_.csvFields);
}

void CsvWriter::Start(const std::string&, const ResultShape& shape) {
    shape_ = shape;
    fields_ = nlohmann::json::object();
}

void CsvWriter::Attr(const std::string& key, const nlohmann::json& value) {
    fields_[key] = value;
}

void CsvWriter::Text(const std::string&) {}

void CsvWriter::StartList(const std::string&, const ListShape& shape) {
    list_ = shape;
    headerDue_ = true;
    if (shape.stream) HeaderOnce();
}

void CsvWriter::Preview(const Row&) {}

void CsvWriter::Item(const Row& row) {
    HeaderOnce();
    std::vector<std::string> cells = row.csvCells;
    if (cells.empty())
        for (const std::string& field : list_.csvFields)
            cells.push_back(
                CsvValue(row.record.contains(field)
                             ? row.record[field]
                             : fields_.value(field, nlohmann::json())));
    out_ << CsvLine(cells) << std::endl;
}

void CsvWriter::EndList() { HeaderOnce(); }

void CsvWriter::End() {
    if (shape_.csvFields.empty()) return;
    Header(shape_.csvFields);
    std::vector<std::string> cells;
    for (const std::string& field : shape_.csvFields)
        cells.push_back(CsvValue(fields_.value(field, nlohmann::json())));
    out_ << CsvLine(cells) << std::endl;
}

}  // namespace peer
