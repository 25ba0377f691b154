// LiveTableView: the screen of `namer watch --table`: the rows of a
// LiveTable (peer/LiveTable.h), sorted, aligned and cut to the terminal.
#ifndef TOOLS_NAMER_OUTPUT_LIVETABLEVIEW_H
#define TOOLS_NAMER_OUTPUT_LIVETABLEVIEW_H

#include <string>
#include <vector>

#include "tools/namer/peer/LiveTable.h"

namespace peer {

enum class SortColumn { Mac, Address, HeardOn, Type, LastSeen, State };
constexpr int SortColumnCount = 6;

const char* SortColumnName(SortColumn column);

// The whole screen: a title line (devices, sort column, keys), the header
// and one line per row, sorted, each cut to `width` columns.  With `color`
// a new row is shown bold and a silent one dim (SGR sequences); device
// texts are made printable first, so nothing from the network reaches the
// terminal as a control.
std::vector<std::string> RenderLiveTable(const LiveTable& table,
                                         Clock::time_point now, SortColumn sort,
                                         size_t width, bool color);

}  // namespace peer

#endif
