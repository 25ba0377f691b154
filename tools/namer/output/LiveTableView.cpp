// LiveTableView: filtering, sorting, scrolling, cells, column fitting and
// colours of the live table.
#include "tools/namer/output/LiveTableView.h"

#include <algorithm>
#include <cctype>
#include <tuple>

#include "tools/namer/output/DeviceRecord.h"
#include "tools/namer/output/TextTable.h"
#include "tools/namer/peer/AddressText.h"

namespace peer {

namespace {

// ANSI SGR sequences for bold, dim and reset, used to mark new and silent rows.
constexpr const char* Bold = "\x1b[1m";
constexpr const char* Dim = "\x1b[2m";
constexpr const char* Plain = "\x1b[0m";

// The columns of the screen, in their order.
enum Column : size_t {
    // Positions in the cells Render builds, and must follow its header row: MAC, ADDRESS, SUBNET,
    // HEARD-ON, TYPE, the four texts, SERVICES, LAST, STATE.
    MacColumn,
    AddressColumn,
    SubnetColumn,
    HeardOnColumn,
    TypeColumn,
    Text37Column,
    Text38Column,
    Text39Column,
    Text40Column,
    ServicesColumn,
    LastColumn,
    StateColumn,
    ColumnCount
};
// The columns that get whatever width is left, in the order they keep it.
constexpr Column TextColumns[] = {Text37Column, Text38Column, Text39Column,
                                  Text40Column, ServicesColumn};
// The other columns that may go, in the order they go; MAC, LAST and STATE
// always stay.
constexpr Column DroppedFirst[] = {TypeColumn, HeardOnColumn, SubnetColumn,
                                   AddressColumn};
// A text column narrower than this (its header's width) is dropped rather
// than shown.
constexpr size_t MinTextWidth = 6;
// Sum counts this gap only between columns that are shown.
constexpr size_t Gap = 2;  // spaces between columns (TextTable.h)

// Cells of DeviceTableRow that a filter looks at: MAC, the device's name
// and its four texts (the address is matched as the table shows it).
constexpr size_t FilteredCells[] = {0, 4, 6, 7, 8, 9};

int PrefixLength(uint32_t netmask) {
    int bits = 0;
    for (uint32_t bit = 0x80000000u; bit != 0 && (netmask & bit); bit >>= 1)
        ++bits;
    return bits;
}

// Under a minute gives "42s". Under an hour gives minutes and zero-padded seconds, for example 187
// s becomes "3m07s". From an hour on, seconds are dropped: 7500 s is 125 minutes and becomes
// "2h5m".
std::string Age(Clock::duration age) {
    const long seconds = static_cast<long>(
        std::chrono::duration_cast<std::chrono::seconds>(age).count());
    if (seconds < 60) return std::to_string(seconds) + "s";
    const long minutes = seconds / 60;
    std::string rest = std::to_string(seconds % 60);
    if (rest.size() < 2) rest = "0" + rest;
    if (minutes < 60) return std::to_string(minutes) + "m" + rest + "s";
    return std::to_string(minutes / 60) + "h" + std::to_string(minutes % 60) +
           "m";
}

// Static settings append the prefix length, for example "/24". Automatic settings append "
// (auto)", and a row the table flags appends " DUPLICATE". Without settings, the address stands
// alone.
std::string AddressCell(const LiveTable& table, const LiveRow& row) {
    const DeviceDescription& device = row.device;
    if (!device.address) return "-";
    std::string cell = FormatIpv4(*device.address);
    if (device.settings && !device.settings->automatic)
        cell += "/" + std::to_string(PrefixLength(device.settings->netmask));
    if (device.settings && device.settings->automatic) cell += " (auto)";
    if (table.Duplicate(row)) cell += " DUPLICATE";
    return cell;
}

// Characters are passed to tolower as unsigned char, because negative char values are undefined
// for it.
std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Whether the row's MAC, address, name or texts, as the table prints them,
// hold `filter` (lower case), in any case.
bool Matches(const LiveTable& table, const LiveRow& row,
             const std::string& filter) {
    // Matching the address cell as shown lets a filter such as "auto", "dup" or "/24" find rows.
    if (Lower(AddressCell(table, row)).find(filter) != std::string::npos)
        return true;
    const std::vector<std::string> cells = DeviceTableRow(row.device);
    return std::any_of(
        std::begin(FilteredCells), std::end(FilteredCells), [&](size_t cell) {
            return cell < cells.size() &&
                   Lower(cells[cell]).find(filter) != std::string::npos;
        });
}

// Columns of width 0 are left out and take no gap. Widths {17, 0, 9} give 26 plus one gap of 2,
// which is 28.
size_t Sum(const std::vector<size_t>& widths) {
    size_t total = 0, shown = 0;
    for (size_t width : widths) {
        total += width;
        if (width > 0) ++shown;
    }
    return total + (shown > 0 ? (shown - 1) * Gap : 0);
}

// Shares `room` among columns of natural widths `wanted`: none gets more
// than it wants, and what one leaves goes to the others equally.
std::vector<size_t> ShareOut(size_t room, const std::vector<size_t>& wanted) {
    // Columns are visited from the narrowest want up, and each takes its want or an equal share of
    // what is left, whichever is smaller. Room 30 with wants {5, 20, 20} gives 5, then min(20,
    // 25/2=12), then 13, so the result is {5, 12, 13} and never more than the room.
    std::vector<size_t> order(wanted.size()), given(wanted.size(), 0);
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return wanted[a] < wanted[b]; });
    for (size_t k = 0; k < order.size(); ++k) {
        const size_t share = room / (order.size() - k);
        given[order[k]] = std::min(wanted[order[k]], share);
        room -= given[order[k]];
    }
    return given;
}

// The width each column gets within `width` (0: left out), from the
// widths its cells want.
std::vector<size_t> FitColumns(const std::vector<size_t>& wanted,
                               size_t width) {
    // Text columns are set aside first. The droppable columns are then removed in DroppedFirst
    // order until the rest fits. MAC, LAST and STATE are kept even when they alone exceed the
    // width.
    std::vector<size_t> fixed = wanted;
    for (Column column : TextColumns) fixed[column] = 0;
    for (Column column : DroppedFirst) {
        if (Sum(fixed) <= width) break;
        fixed[column] = 0;
    }
    std::vector<Column> texts(std::begin(TextColumns), std::end(TextColumns));
    // Tries all five text columns, then drops them from the back, SERVICES first, each time one
    // gap per text column is counted. A set is accepted only when every column gets at least
    // min(want, 6). If no set qualifies, every text column stays at 0.
    for (; !texts.empty(); texts.pop_back()) {
        const size_t used = Sum(fixed) + texts.size() * Gap;
        if (used >= width) continue;
        std::vector<size_t> want;
        for (Column column : texts) want.push_back(wanted[column]);
        const std::vector<size_t> given = ShareOut(width - used, want);
        bool wide = true;
        for (size_t i = 0; i < texts.size(); ++i)
            wide = wide && given[i] >= std::min(want[i], MinTextWidth);
        if (!wide) continue;
        for (size_t i = 0; i < texts.size(); ++i) fixed[texts[i]] = given[i];
        break;
    }
    return fixed;
}

// `row` with only the columns that `widths` keeps, each shortened to fit.
TableRow FitRow(const TableRow& row, const std::vector<size_t>& widths) {
    // `widths` must have an entry for every cell of `row`. Columns of width 0 are removed, not
    // blanked.
    TableRow fitted;
    for (size_t i = 0; i < row.size(); ++i)
        if (widths[i] > 0) fitted.push_back(Shorten(row[i], widths[i]));
    return fitted;
}

// The last line when rows are hidden above or below.
std::string HiddenLine(size_t above, size_t below) {
    // Nothing below gives "↑ 3 above" with its keys. Otherwise it gives "… 5 more", plus ", 3
    // above" and both arrow keys when rows are also hidden above.
    if (below == 0)
        return "\u2191 " + std::to_string(above) + " above (\u2191/PgUp/Home)";
    std::string line = "\u2026 " + std::to_string(below) + " more";
    if (above > 0) line += ", " + std::to_string(above) + " above";
    return line + (above > 0 ? " (\u2191\u2193/PgUp/PgDn)" : " (\u2193/PgDn)");
}

}  // namespace

// Names as they appear in the title's "sorted by" text.
const char* SortColumnName(SortColumn column) {
    switch (column) {
    case SortColumn::Mac:
        return "MAC";
    case SortColumn::Address:
        return "ADDRESS";
    case SortColumn::HeardOn:
        return "HEARD-ON";
    case SortColumn::Type:
        return "TYPE";
    case SortColumn::LastSeen:
        return "LAST";
    case SortColumn::State:
        return "STATE";
    }
    return "";
}

// While a filter is being typed, only text (up to 64 characters), Backspace, Enter and Escape act.
// Enter applies the text and Escape clears both the text and the filter, and both go back to the
// top. Otherwise q and r are matched in either case, s steps the sort column and wraps after the
// last one, and / starts typing from the current filter.
ViewRequest LiveTableView::Press(const Key& key) {
    if (typing_) {
        switch (key.name) {
        case KeyName::Text:
            if (typing_->size() < 64) typing_->push_back(key.text);
            break;
        case KeyName::Backspace:
            if (!typing_->empty()) typing_->pop_back();
            break;
        case KeyName::Enter:
            filter_ = *typing_;
            typing_.reset();
            first_ = 0;
            break;
        case KeyName::Escape:
            filter_.clear();
            typing_.reset();
            first_ = 0;
            break;
        default:
            break;
        }
        return ViewRequest::None;
    }
    switch (key.name) {
    case KeyName::Text:
        switch (std::tolower(static_cast<unsigned char>(key.text))) {
        case 'q':
            return ViewRequest::Quit;
        case 'r':
            return ViewRequest::QueryNow;
        case 's':
            sort_ = static_cast<SortColumn>((static_cast<int>(sort_) + 1) %
                                            SortColumnCount);
            break;
        case '/':
            typing_ = filter_;
            break;
        }
        break;
    case KeyName::Escape:
        filter_.clear();
        first_ = 0;
        break;
    case KeyName::Up:
        first_ = first_ > 0 ? first_ - 1 : 0;
        break;
    case KeyName::Down:
        // Scroll limits come from page_ and lastFirst_ as the last Render computed them.
        first_ = std::min(first_ + 1, lastFirst_);
        break;
    case KeyName::PageUp:
        first_ = first_ > page_ ? first_ - page_ : 0;
        break;
    case KeyName::PageDown:
        first_ = std::min(first_ + page_, lastFirst_);
        break;
    case KeyName::Home:
        first_ = 0;
        break;
    case KeyName::End:
        first_ = lastFirst_;
        break;
    default:
        break;
    }
    return ViewRequest::None;
}

std::vector<std::string> LiveTableView::Render(const LiveTable& table,
                                               Clock::time_point now,
                                               size_t width, bool color,
                                               size_t height) {
    // Lowered once here; Matches lowers each cell, so the filter ignores case.
    const std::string filter = Lower(filter_);
    std::vector<const LiveRow*> rows;
    for (const LiveRow& row : table.Rows())
        if (filter.empty() || Matches(table, row, filter)) rows.push_back(&row);
    // Ties on the sort value fall back to MAC, then the interface index. A missing address or kind
    // sorts as 0, that is first. The type key is type*256+subtype, so type decides before subtype.
    // Sorting by LAST puts the longest-silent rows last.
    const auto key = [&](const LiveRow* row) {
        const DeviceDescription& d = row->device;
        switch (sort_) {
        case SortColumn::Address:
            return std::make_tuple(uint64_t(d.address.value_or(0)), d.mac,
                                   d.heardOnIndex);
        case SortColumn::HeardOn:
            return std::make_tuple(uint64_t(d.heardOnIndex), d.mac,
                                   d.heardOnIndex);
        case SortColumn::Type:
            return std::make_tuple(
                uint64_t(d.kind ? d.kind->type * 256u + d.kind->subtype : 0),
                d.mac, d.heardOnIndex);
        case SortColumn::LastSeen:
            return std::make_tuple(uint64_t((now - row->lastHeard).count()),
                                   d.mac, d.heardOnIndex);
        case SortColumn::State:
            return std::make_tuple(uint64_t(table.StateOf(*row, now)), d.mac,
                                   d.heardOnIndex);
        case SortColumn::Mac:
            break;
        }
        return std::make_tuple(d.mac, uint64_t(d.heardOnIndex), 0u);
    };

    // Title and header take two lines; a last line tells of hidden rows
    // or shows the filter being typed.
    const size_t room = height > 2 ? height - 2 : 0;
    // Height 20 leaves a room of 18. With more than 18 matching rows, or while typing, the page is
    // 17 so the last line fits.
    const bool lastLine = typing_ || rows.size() > room;
    page_ = lastLine && room > 0 ? room - 1 : room;
    // Forty matching rows with a page of 17 let scrolling reach row 23 at most.
    lastFirst_ = rows.size() > page_ ? rows.size() - page_ : 0;
    // The matching rows may have shrunk since the last Render, after a new filter or with fewer
    // table rows, so the scroll position is pulled back.
    first_ = std::min(first_, lastFirst_);
    const size_t end = std::min(rows.size(), first_ + page_);
    // The keys end in the hardware address and interface, unique per row,
    // so a partial sort shows the same rows a full one would.
    std::partial_sort(
        rows.begin(), rows.begin() + static_cast<long>(end), rows.end(),
        [&](const LiveRow* a, const LiveRow* b) { return key(a) < key(b); });
    // The full match count is kept for the title and the hidden line. Rows before first_ remain in
    // `rows`, so rows[first_ + k] is still the k-th shown row.
    const size_t matching = rows.size();
    rows.erase(rows.begin() + static_cast<long>(end), rows.end());

    std::vector<TableRow> cells{{"MAC", "ADDRESS", "SUBNET", "HEARD-ON", "TYPE",
                                 "TEXT37", "TEXT38", "TEXT39", "TEXT40",
                                 "SERVICES", "LAST", "STATE"}};
    for (size_t i = first_; i < end; ++i) {
        const LiveRow& row = *rows[i];
        // MAC ADDRESS SUBNET HEARD-ON NAME TYPE TEXT37..TEXT40 SERVICES,
        // without NAME.
        const std::vector<std::string> device = DeviceTableRow(row.device);
        // The address comes from AddressCell instead of device[1]. device[4], the name, is
        // skipped, and TYPE through SERVICES are copied from index 5 on.
        TableRow line{device[0], AddressCell(table, row), device[2], device[3]};
        line.insert(line.end(), device.begin() + 5, device.end());
        line.push_back(Age(now - row.lastHeard));
        line.push_back(LiveStateWord(table.StateOf(row, now)));
        cells.push_back(std::move(line));
    }
    // Column widths are fitted from the header and the shown rows only, then measured again after
    // shortening so that FormatRow aligns the cut cells.
    const std::vector<size_t> fitted = FitColumns(ColumnWidths(cells), width);
    for (TableRow& row : cells) row = FitRow(row, fitted);
    const std::vector<size_t> widths = ColumnWidths(cells);

    std::string title = "namer watch: ";
    // With a filter, the title reads, for example, "namer watch: 3/40 row(s) matching "ab"".
    if (!filter_.empty()) title += std::to_string(matching) + "/";
    title += std::to_string(table.Rows().size()) + " row(s)";
    if (!filter_.empty()) title += " matching \"" + filter_ + "\"";
    title += ", sorted by " + std::string(SortColumnName(sort_)) +
             "   q quit  r query now  s sort  / filter  \u2191\u2193 scroll";
    // LeftOut counts the hellos not added once the table reached its row limit.
    if (table.LeftOut())
        title += "   limit of " + std::to_string(table.MaxRows()) +
                 " rows reached, " + std::to_string(table.LeftOut()) +
                 " hello(s) left out";
    std::vector<std::string> screen{CutToWidth(title, width)};
    // The title counts toward the height, so at most height-1 table lines follow it.
    for (size_t i = 0; i < cells.size() && screen.size() < height; ++i) {
        std::string line = CutToWidth(FormatRow(cells[i], widths), width);
        if (color && i > 0) {
            // cells[0] is the header, so cells[i] belongs to rows[first_ + i - 1].
            const LiveState state = table.StateOf(*rows[first_ + i - 1], now);
            if (state == LiveState::New) line = Bold + line + Plain;
            if (state == LiveState::Silent) line = Dim + line + Plain;
        }
        screen.push_back(std::move(line));
    }
    // The hidden-rows or typing line is added only if the height still has room for it.
    if (lastLine && screen.size() < height) {
        const std::string last =
            typing_ ? "/" + *typing_ + "_   (Enter: filter, Esc: clear)"
                    : HiddenLine(first_, matching - end);
        screen.push_back(CutToWidth(last, width));
    }
    return screen;
}

// A fresh view, with no filter and scrolled to the top, renders the table once in the given sort
// order.
std::vector<std::string> RenderLiveTable(const LiveTable& table,
                                         Clock::time_point now, SortColumn sort,
                                         size_t width, bool color,
                                         size_t height) {
    return LiveTableView(sort).Render(table, now, width, color, height);
}

}  // namespace peer
