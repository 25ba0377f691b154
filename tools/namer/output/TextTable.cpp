// TextTable: column alignment.
#include "tools/namer/output/TextTable.h"

#include <algorithm>

namespace peer {

std::vector<size_t> ColumnWidths(const std::vector<TableRow>& rows) {
    std::vector<size_t> widths;
    for (const TableRow& row : rows) {
        if (widths.size() < row.size()) widths.resize(row.size(), 0);
        for (size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], row[i].size());
    }
    return widths;
}

std::string FormatRow(const TableRow& cells,
                      const std::vector<size_t>& widths) {
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i) {
        line += cells[i];
        if (i + 1 == cells.size()) break;
        const size_t width = i < widths.size() ? widths[i] : 0;
        line.append(width > cells[i].size() ? width - cells[i].size() : 0, ' ');
        line += "  ";
    }
    return line;
}

}  // namespace peer
