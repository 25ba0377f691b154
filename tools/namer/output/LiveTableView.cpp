// LiveTableView: sorting, cells and colours of the live table.
#include "tools/namer/output/LiveTableView.h"

#include <algorithm>
#include <tuple>

#include "tools/namer/output/DeviceRecord.h"
#include "tools/namer/output/TextTable.h"
#include "tools/namer/peer/AddressText.h"

namespace peer {

namespace {

constexpr const char* Bold = "\x1b[1m";
constexpr const char* Dim = "\x1b[2m";
constexpr const char* Plain = "\x1b[0m";

int PrefixLength(uint32_t netmask) {
    int bits = 0;
    for (uint32_t bit = 0x80000000u; bit != 0 && (netmask & bit); bit >>= 1)
        ++bits;
    return bits;
}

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

}  // namespace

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

std::vector<std::string> RenderLiveTable(const LiveTable& table,
                                         Clock::time_point now, SortColumn sort,
                                         size_t width, bool color,
                                         size_t height) {
    std::vector<const LiveRow*> rows;
    for (const LiveRow& row : table.Rows()) rows.push_back(&row);
    const auto key = [&](const LiveRow* row) {
        const DeviceDescription& d = row->device;
        switch (sort) {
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
    // The keys end in the hardware address and interface, unique per row,
    // so a partial sort shows the same first rows a full one would.
    const size_t shown = std::min(rows.size(), height > 2 ? height - 2 : 0);
    std::partial_sort(
        rows.begin(), rows.begin() + static_cast<long>(shown), rows.end(),
        [&](const LiveRow* a, const LiveRow* b) { return key(a) < key(b); });
    rows.resize(shown);

    std::vector<TableRow> cells{{"MAC", "ADDRESS", "SUBNET", "HEARD-ON", "TYPE",
                                 "TEXT37", "TEXT38", "TEXT39", "TEXT40",
                                 "SERVICES", "LAST", "STATE"}};
    for (const LiveRow* row : rows) {
        // MAC ADDRESS SUBNET HEARD-ON NAME TYPE TEXT37..TEXT40 SERVICES, without NAME.
        const std::vector<std::string> device = DeviceTableRow(row->device);
        TableRow line{device[0], AddressCell(table, *row), device[2],
                      device[3]};
        line.insert(line.end(), device.begin() + 5, device.end());
        line.push_back(Age(now - row->lastHeard));
        line.push_back(LiveStateWord(table.StateOf(*row, now)));
        cells.push_back(std::move(line));
    }
    const std::vector<size_t> widths = ColumnWidths(cells);
    std::vector<std::string> screen;
    std::string title = "namer watch: " + std::to_string(table.Rows().size()) +
                        " row(s), sorted by " + SortColumnName(sort) +
                        "   q quit  r query now  s sort";
    if (table.LeftOut())
        title += "   limit of " + std::to_string(table.MaxRows()) +
                 " rows reached, " + std::to_string(table.LeftOut()) +
                 " hello(s) left out";
    screen.push_back(std::move(title));
    if (screen[0].size() > width) screen[0].resize(width);
    for (size_t i = 0; i < cells.size(); ++i) {
        std::string line = FormatRow(cells[i], widths);
        if (line.size() > width) line.resize(width);
        if (color && i > 0) {
            const LiveState state = table.StateOf(*rows[i - 1], now);
            if (state == LiveState::New) line = Bold + line + Plain;
            if (state == LiveState::Silent) line = Dim + line + Plain;
        }
        screen.push_back(std::move(line));
    }
    return screen;
}

}  // namespace peer
