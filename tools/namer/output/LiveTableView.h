// LiveTableView: the screen of `namer watch --table`: the rows of a
// LiveTable (peer/LiveTable.h), filtered, sorted, scrolled, and fitted to
// the terminal, and what the keys do to it.  A plain function of the table,
// the clock, the keys and the terminal's size, so that it is tested
// without a terminal.
#ifndef TOOLS_NAMER_OUTPUT_LIVETABLEVIEW_H
#define TOOLS_NAMER_OUTPUT_LIVETABLEVIEW_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/namer/output/Terminal.h"
#include "tools/namer/peer/LiveTable.h"

namespace peer {

enum class SortColumn { Mac, Address, HeardOn, Type, LastSeen, State };
constexpr int SortColumnCount = 6;

const char* SortColumnName(SortColumn column);

// What a key asks of the watch loop beyond the view.
enum class ViewRequest { None, Quit, QueryNow };

class LiveTableView {
public:
    explicit LiveTableView(SortColumn sort = SortColumn::Mac) : sort_(sort) {}

    // Keys: q quit, r query now, s sort by the next column, Up/Down one
    // row, PgUp/PgDn one screen, Home/End the first/last rows, `/` starts
    // a filter: typed text, Backspace, Enter applies it, Esc clears it
    // (while typing, q, r and s are text).
    ViewRequest Press(const Key& key);

    // The whole screen: a title line (rows shown/total, filter, sort
    // column, keys, and the row limit when it was reached), the header, the
    // rows from the scroll position on, and, when rows are hidden or a
    // filter is being typed, a last line saying so; no more lines than
    // `height`, each at most `width` columns.  Columns that do not fit go
    // first: the texts and services are shortened, then dropped, then
    // TYPE, HEARD-ON, SUBNET and ADDRESS; MAC, LAST and STATE stay.  Only
    // the rows up to the last one shown are sorted and formatted, so a
    // redraw costs O(n log k) for n rows, k the last row shown (a filter
    // adds a pass over every row).  With `color` a new row is bold and a
    // silent one dim (SGR); device texts are made printable first, so
    // nothing from the network reaches the terminal as a control.
    std::vector<std::string> Render(const LiveTable& table,
                                    Clock::time_point now, size_t width,
                                    bool color, size_t height = SIZE_MAX);

private:
    SortColumn sort_;
    size_t first_ = 0;      // index of the first row shown
    size_t page_ = 1;       // rows the last screen showed
    size_t lastFirst_ = 0;  // the largest useful first_ at the last screen
    std::string filter_;
    std::optional<std::string> typing_;  // the filter being typed
};

// One screen of `table` unscrolled and unfiltered (LiveTableView::Render).
std::vector<std::string> RenderLiveTable(const LiveTable& table,
                                         Clock::time_point now, SortColumn sort,
                                         size_t width, bool color,
                                         size_t height = SIZE_MAX);

}  // namespace peer

#endif
