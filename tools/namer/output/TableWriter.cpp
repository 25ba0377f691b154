// TableWriter: the table form: Text lines as they come, lists with a
// table header as aligned columns.
#include "tools/namer/output/TableWriter.h"

#include <ostream>

namespace peer {

TableWriter::TableWriter(std::ostream& out, bool terminal)
    : out_(out), terminal_(terminal) {}

void TableWriter::Start(const std::string&, const ResultShape&) {}

void TableWriter::Attr(const std::string&, const nlohmann::json&) {}

void TableWriter::Text(const std::string& line) { out_ << line << std::endl; }

// Preview drawing is chosen once per list: only when writing to a terminal and the shape gives
// preview widths; the header then prints at once with those fixed widths.
void TableWriter::StartList(const std::string&, const ListShape& shape) {
    list_ = shape;
    rows_.clear();
    previewing_ = terminal_ && !shape.previewWidths.empty();
    if (previewing_)
        out_ << FormatRow(shape.tableHeader, shape.previewWidths) << std::endl;
}

void TableWriter::Preview(const Row& row) {
    if (previewing_)
        out_ << FormatRow(row.cells, list_.previewWidths) << std::endl;
}

// Rows are kept only for a list drawn at EndList: a previewed list has already shown them through
// Preview, and a list without a header is never drawn.
void TableWriter::Item(const Row& row) {
    if (!previewing_ && !list_.tableHeader.empty()) rows_.push_back(row.cells);
}

void TableWriter::EndList() {
    if (previewing_ || list_.tableHeader.empty()) return;
    // The header goes in front so its cells count in the column widths and it prints as the first
    // line; flush is needed because rows end in '\n', not endl.
    rows_.insert(rows_.begin(), list_.tableHeader);
    const std::vector<size_t> widths = ColumnWidths(rows_);
    for (const TableRow& row : rows_) out_ << FormatRow(row, widths) << '\n';
    out_.flush();
    rows_.clear();
}

void TableWriter::End() {}

}  // namespace peer
