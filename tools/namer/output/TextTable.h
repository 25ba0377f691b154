// TextTable: rows of cells printed in aligned columns, two spaces apart.
#ifndef TOOLS_NAMER_OUTPUT_TEXTTABLE_H
#define TOOLS_NAMER_OUTPUT_TEXTTABLE_H

#include <string>
#include <vector>

namespace peer {

using TableRow = std::vector<std::string>;

// Columns `text` takes on a terminal: its UTF-8 characters (the tool's
// cells are ASCII but for the "…" that marks a shortened one).
size_t DisplayWidth(const std::string& text);

// `text` cut to at most `width` columns, never inside a character.
std::string CutToWidth(const std::string& text, size_t width);

// `text` shortened to `width` columns: cut, with "…" as its last column.
std::string Shorten(const std::string& text, size_t width);

// The widest cell of each column over all rows.
std::vector<size_t> ColumnWidths(const std::vector<TableRow>& rows);

// One line without its newline: each cell but the last padded to its
// column's width; a longer cell pushes the rest to the right.
std::string FormatRow(const TableRow& cells, const std::vector<size_t>& widths);

}  // namespace peer

#endif
