// TextTable: column alignment.
#include "tools/namer/output/TextTable.h"

#include <algorithm>

namespace peer {

namespace {

// A UTF-8 continuation byte has the form 10xxxxxx; every other byte starts a character.
bool Continues(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}  // namespace

// Counts only the lead bytes: "a…" is four bytes, two of them continuation bytes, so its width is
// 2.
size_t DisplayWidth(const std::string& text) {
    return static_cast<size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return !Continues(c); }));
}

std::string CutToWidth(const std::string& text, size_t width) {
    size_t columns = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (Continues(text[i])) continue;
        // Stops at the lead byte of the (width+1)th character, so "abcd" cut to 2 gives "ab"; text
        // of at most `width` characters comes back whole.
        if (columns++ == width) return text.substr(0, i);
    }
    return text;
}

std::string Shorten(const std::string& text, size_t width) {
    if (DisplayWidth(text) <= width) return text;
    if (width == 0) return "";
    // One column is kept for the mark: "abcdef" shortened to 3 gives "ab…", and width 0 gives an
    // empty string.
    return CutToWidth(text, width - 1) + "\u2026";
}

std::vector<size_t> ColumnWidths(const std::vector<TableRow>& rows) {
    std::vector<size_t> widths;
    for (const TableRow& row : rows) {
        // Rows may have different lengths; the widths grow to the longest row, and a missing cell
        // counts as width 0.
        if (widths.size() < row.size()) widths.resize(row.size(), 0);
        for (size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], DisplayWidth(row[i]));
    }
    return widths;
}

std::string FormatRow(const TableRow& cells,
                      const std::vector<size_t>& widths) {
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i) {
        line += cells[i];
        // The last cell is never padded, so lines carry no trailing spaces.
        if (i + 1 == cells.size()) break;
        const size_t width = i < widths.size() ? widths[i] : 0;
        const size_t used = DisplayWidth(cells[i]);
        // A cell wider than its column gets no padding, only the two-space gap, which shifts the
        // later cells right.
        line.append(width > used ? width - used : 0, ' ');
        line += "  ";
    }
    return line;
}

}  // namespace peer
