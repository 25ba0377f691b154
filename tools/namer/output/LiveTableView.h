// LiveTableView: the screen of `namer watch --table`: the rows of a
// LiveTable (peer/LiveTable.h), sorted, aligned and cut to the terminal.
#ifndef TOOLS_NAMER_OUTPUT_LIVETABLEVIEW_H
#define TOOLS_NAMER_OUTPUT_LIVETABLEVIEW_H

#include <cstdint>
#include <string>
#include <vector>

#include "tools/namer/peer/LiveTable.h"

namespace peer {

enum class SortColumn { Mac, Address, HeardOn, Type, LastSeen, State };
constexpr int SortColumnCount = 6;

const char* SortColumnName(SortColumn column);

// The whole screen: a title line (devices, sort column, keys, and the row
// limit when it was reached), the header and one line per row, sorted,
// each cut to `width` columns, and no more lines than `height`: only the
// rows shown are formatted, so a redraw costs O(n log height) for n rows
// however many there are.  With `color`
// a new row is shown bold and a silent one dim (SGR sequences); device
// texts are made printable first, so nothing from the network reaches the
// terminal as a control.
std::vector<std::string> RenderLiveTable(const LiveTable& table,
                                         Clock::time_point now, SortColumn sort,
                                         size_t width, bool color,
                                         size_t height = SIZE_MAX);

}  // namespace peer

#endif
