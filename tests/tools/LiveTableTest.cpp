// The live table of `watch --table` as a function of what was heard and
// of the clock: states, removal, duplicates, sorting and safe cells, and
// the view: columns fitted to the width, hidden rows counted, scrolling
// and the filter driven by the bytes a terminal sends; and the presence
// events it reports.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "tools/namer/output/LiveTableView.h"
#include "tools/namer/output/TextTable.h"

namespace {

using peer::Clock;
using peer::LiveState;
using std::chrono::seconds;

// A fixed start an hour past the clock's epoch. Every time in these tests is RunStart plus an
// offset, so results never depend on the real clock.
const Clock::time_point RunStart = Clock::time_point() + std::chrono::hours(1);
// One age. The cases show a row Silent once 30 s have passed since it was last heard, and removed
// once 90 s have passed.
constexpr auto SilentAge = seconds(30);

// Gives every device netmask 0xFFFF0000 and text 0 "model". Index 2 is named "eth0" and any other
// index "eth1".
peer::DeviceDescription Device(uint64_t mac, uint32_t address,
                               unsigned heardOn = 2) {
    peer::DeviceDescription device;
    device.mac = mac;
    device.address = address;
    device.heardOnIndex = heardOn;
    device.heardOn = heardOn == 2 ? "eth0" : "eth1";
    device.reachable = true;
    peer::NetworkSettings settings;
    settings.netmask = 0xFFFF0000u;
    device.settings = settings;
    device.texts[0] = "model";
    return device;
}

// Test name suffix.
struct StateCase {
    const char* name;
    Clock::duration firstHeard;  // after the start
    // If set, the time of a Heard call with the probe flag set, between the first and last hellos.
    std::optional<Clock::duration> probe;
    Clock::duration lastHeard;
    Clock::duration now;
    // Expected state at `now`; empty means the row has been removed.
    std::optional<LiveState> state;  // nothing: removed
};

class LiveStates : public testing::TestWithParam<StateCase> {};

// The device is heard first, then at the optional probe, then last, and the table is expired at
// `now` before StateOf is asked.
TEST_P(LiveStates, FromTheClock) {
    const StateCase& c = GetParam();
    peer::LiveTable table(RunStart, SilentAge);
    table.Heard(Device(1, 0x0A4D000B), false, RunStart + c.firstHeard);
    if (c.probe) table.Heard(Device(1, 0x0A4D000B), true, RunStart + *c.probe);
    table.Heard(Device(1, 0x0A4D000B), false, RunStart + c.lastHeard);
    table.Expire(RunStart + c.now);
    if (!c.state) {
        EXPECT_TRUE(table.Rows().empty());
        return;
    }
    ASSERT_EQ(table.Rows().size(), 1u);
    EXPECT_EQ(table.StateOf(table.Rows()[0], RunStart + c.now), *c.state);
}

// A device first heard at 1 s is Seen, while one first heard at 20 s is New at 25 s but Seen at 51
// s. A probe 2 s ago gives Booting; one followed by a hello gives Seen. Last heard at 1 s, the row
// is Silent at 31 s, still Silent at 90 s, and gone at 91 s.
INSTANTIATE_TEST_SUITE_P(Cases, LiveStates,
                         testing::ValuesIn(std::vector<StateCase>{
                             {"AnsweredTheFirstQuery", seconds(1), std::nullopt,
                              seconds(1), seconds(5), LiveState::Seen},
                             {"AppearedLater", seconds(20), std::nullopt,
                              seconds(20), seconds(25), LiveState::New},
                             {"NewOnlyForOneAge", seconds(20), std::nullopt,
                              seconds(45), seconds(51), LiveState::Seen},
                             {"ProbeJustNow", seconds(1), seconds(40),
                              seconds(40), seconds(42), LiveState::Booting},
                             {"ProbeLongAgo", seconds(1), seconds(10),
                              seconds(40), seconds(42), LiveState::Seen},
                             {"SilentAfterTheAge", seconds(1), std::nullopt,
                              seconds(1), seconds(31), LiveState::Silent},
                             {"KeptUntilThreeAges", seconds(1), std::nullopt,
                              seconds(1), seconds(30) + seconds(60),
                              LiveState::Silent},
                             {"RemovedAfterThreeAges", seconds(1), std::nullopt,
                              seconds(1), seconds(91), std::nullopt},
                         }),
                         [](const testing::TestParamInfo<StateCase>& info) {
                             // Test name suffix.
                             return info.param.name;
                         });

// What happens to one device, in order: heard (as it was, or announcing a
// new address) or the table aged, each at a time after the start.
enum class Step { Hello, NewAddress, Age };

// Steps for device 1, in order, and the event lines expected from them.
struct EventCase {
    const char* name;
    std::vector<std::pair<Step, Clock::duration>> steps;
    std::vector<std::string> events;
};

class PresenceEvents : public testing::TestWithParam<EventCase> {};

// Each event is recorded as its change word plus the last byte of the device's address, so
// "changed 12" means the device now announces 10.77.0.12.
TEST_P(PresenceEvents, FollowWhatWasHeardAndTheClock) {
    const EventCase& c = GetParam();
    peer::LiveTable table(RunStart, SilentAge);
    std::vector<std::string> events;
    table.OnEvent([&](const peer::PresenceEvent& event) {
        EXPECT_EQ(event.row.device.mac, 1u);
        EXPECT_EQ(event.row.device.heardOn, "eth0");
        events.push_back(peer::PresenceChangeWord(event.change) +
                         std::string(" ") +
                         std::to_string(*event.row.device.address & 0xFF));
    });
    // Steps are applied in listed order; Age calls Expire and the others call Heard.
    for (const auto& [step, at] : c.steps) {
        if (step == Step::Age)
            table.Expire(RunStart + at);
        else
            table.Heard(
                Device(1, step == Step::Hello ? 0x0A4D000B : 0x0A4D000C), false,
                RunStart + at);
    }
    EXPECT_EQ(events, c.events);
}

// Aging at 35 s after a hello at 10 s is only 25 s, so nothing is reported. Silent is reported
// once, though the table ages again. Back reports the address announced on return. Once a device
// is gone it is new again. Aging at 100 s gives silent and gone together, in that order.
INSTANTIATE_TEST_SUITE_P(Cases, PresenceEvents,
                         testing::ValuesIn(std::vector<EventCase>{
                             {"NewOnceThenQuietWhileHeard",
                              {{Step::Hello, seconds(1)},
                               {Step::Hello, seconds(10)},
                               {Step::Age, seconds(35)},
                               {Step::Hello, seconds(36)}},
                              {"new 11"}},
                             {"ChangedWhenItAnnouncesSomethingElse",
                              {{Step::Hello, seconds(1)},
                               {Step::NewAddress, seconds(2)},
                               {Step::NewAddress, seconds(3)}},
                              {"new 11", "changed 12"}},
                             {"SilentOnceAfterTheAgeThenBack",
                              {{Step::Hello, seconds(1)},
                               {Step::Age, seconds(30)},
                               {Step::Age, seconds(31)},
                               {Step::Age, seconds(40)},
                               {Step::Hello, seconds(50)},
                               {Step::Age, seconds(60)}},
                              {"new 11", "silent 11", "back 11"}},
                             {"BackWithItsNewSettings",
                              {{Step::Hello, seconds(1)},
                               {Step::Age, seconds(31)},
                               {Step::NewAddress, seconds(32)}},
                              {"new 11", "silent 11", "back 12"}},
                             {"GoneAfterThreeAgesThenNewAgain",
                              {{Step::Hello, seconds(1)},
                               {Step::Age, seconds(31)},
                               {Step::Age, seconds(91)},
                               {Step::Age, seconds(95)},
                               {Step::Hello, seconds(96)}},
                              {"new 11", "silent 11", "gone 11", "new 11"}},
                             {"SilentAndGoneAtOnceWhenAgedLate",
                              {{Step::Hello, seconds(1)},
                               {Step::Age, seconds(100)}},
                              {"new 11", "silent 11", "gone 11"}},
                         }),
                         [](const testing::TestParamInfo<EventCase>& info) {
                             return info.param.name;
                         });

// Rows keep the order they were first heard: device 1 on eth0, device 1 on eth1, device 2, device
// 3. A repeated hello updates its row and adds none.
TEST(LiveTable, OneRowPerDeviceAndInterfaceAndDuplicatesMarked) {
    peer::LiveTable table(RunStart, SilentAge);
    table.Heard(Device(1, 0x0A4D000B), false, RunStart);
    table.Heard(Device(1, 0x0A4D000B), false,
                RunStart + seconds(1));  // the same row again
    table.Heard(Device(1, 0xC0A80A0B, 3), false,
                RunStart);  // the same device on eth1
    table.Heard(Device(2, 0x0A4D000B), false,
                RunStart);  // another device, same address
    table.Heard(Device(3, 0x0A4D000D), false, RunStart);
    ASSERT_EQ(table.Rows().size(), 4u);
    EXPECT_TRUE(table.Duplicate(table.Rows()[0]));
    EXPECT_FALSE(
        table.Duplicate(table.Rows()[1]));  // the device's own other row
    EXPECT_TRUE(table.Duplicate(table.Rows()[2]));
    EXPECT_FALSE(table.Duplicate(table.Rows()[3]));

    // The arguments are the table, the clock, the sort column, the width and colour.
    const std::vector<std::string> screen = peer::RenderLiveTable(
        table, RunStart + seconds(2), peer::SortColumn::Mac, 200, false);
    ASSERT_EQ(screen.size(), 6u);  // title, header, four rows
    EXPECT_EQ(screen[0].rfind("namer watch: 4 row(s), sorted by MAC", 0), 0u);
    EXPECT_EQ(screen[1].substr(0, 28), "MAC                ADDRESS  ");
    EXPECT_NE(screen[2].find("10.77.0.11/16 DUPLICATE"), std::string::npos)
        << screen[2];
    EXPECT_NE(screen[3].find("192.168.10.11/16 "), std::string::npos)
        << screen[3];
    EXPECT_NE(screen[3].find(" eth1 "), std::string::npos) << screen[3];
    // Device 3's row, last in MAC order, ends with its age since last heard (2 s) and its state.
    EXPECT_EQ(screen[5].substr(screen[5].size() - 10), "2s    seen");
}

// Device 2 is heard at 60 s, so it outlives device 1 in the expiry below.
TEST(LiveTable, DuplicatesFollowAddressChangesAndExpiry) {
    peer::LiveTable table(RunStart, SilentAge);
    table.Heard(Device(1, 0x0A4D000B), false, RunStart);
    table.Heard(Device(2, 0x0A4D000B), false, RunStart + seconds(60));
    EXPECT_TRUE(table.Duplicate(table.Rows()[0]));
    // Device 2 moves away: its old address is no longer shared.
    table.Heard(Device(2, 0x0A4D000C), false, RunStart + seconds(61));
    EXPECT_FALSE(table.Duplicate(table.Rows()[0]));
    EXPECT_FALSE(table.Duplicate(table.Rows()[1]));
    // Device 2 comes back to it, then device 1 expires.
    table.Heard(Device(2, 0x0A4D000B), false, RunStart + seconds(62));
    EXPECT_TRUE(table.Duplicate(table.Rows()[1]));
    // Device 1 was last heard 91 s earlier, past three ages, and is removed; device 2, heard at 62
    // s, stays.
    table.Expire(RunStart + seconds(91));
    ASSERT_EQ(table.Rows().size(), 1u);
    EXPECT_EQ(table.Rows()[0].device.mac, 2u);
    EXPECT_FALSE(table.Duplicate(table.Rows()[0]));
    // Rows found by hardware address and interface after the removal.
    table.Heard(Device(2, 0x0A4D000B), true, RunStart + seconds(92));
    ASSERT_EQ(table.Rows().size(), 1u);
    EXPECT_EQ(table.StateOf(table.Rows()[0], RunStart + seconds(92)),
              LiveState::Booting);
}

TEST(LiveTable, KeepsAtMostItsRowsAndTellsWhatWasLeftOut) {
    // The third argument is the row limit.
    peer::LiveTable table(RunStart, SilentAge, 2);
    EXPECT_TRUE(table.Heard(Device(3, 0x0A4D0003), false, RunStart));
    EXPECT_TRUE(table.Heard(Device(1, 0x0A4D0001), false, RunStart));
    // When the table is full, Heard returns false for a new device, and each refusal counts in
    // LeftOut, even for the same device.
    EXPECT_FALSE(table.Heard(Device(2, 0x0A4D0002), false, RunStart));
    EXPECT_FALSE(table.Heard(Device(2, 0x0A4D0002), false, RunStart));
    // Known rows are still updated when the table is full.
    EXPECT_TRUE(table.Heard(Device(1, 0x0A4D0009), false, RunStart));
    EXPECT_EQ(table.Rows().size(), 2u);
    // Two refusals were counted; the accepted update of device 1 does not count.
    EXPECT_EQ(table.LeftOut(), 2u);
    const std::vector<std::string> screen = peer::RenderLiveTable(
        table, RunStart + seconds(1), peer::SortColumn::Mac, 300, false);
    EXPECT_NE(screen[0].find("limit of 2 rows reached, 2 hello(s) left out"),
              std::string::npos)
        << screen[0];
    // Room again once a row expired.
    table.Expire(RunStart + seconds(91));
    EXPECT_TRUE(
        table.Heard(Device(2, 0x0A4D0002), false, RunStart + seconds(91)));
}

// Devices are inserted in reverse order, but MAC sorting shows 1 and 2 first. The optional height
// of 5 leaves room for two rows, so 7 of 9 are hidden.
TEST(LiveTable, DrawsOnlyTheFirstRowsThatFitTheHeight) {
    peer::LiveTable table(RunStart, SilentAge);
    for (uint64_t mac = 9; mac >= 1; --mac)
        table.Heard(Device(mac, 0x0A4D0000u + uint32_t(mac)), false, RunStart);
    const std::vector<std::string> screen = peer::RenderLiveTable(
        table, RunStart, peer::SortColumn::Mac, 300, false, 5);
    ASSERT_EQ(screen.size(), 5u);  // title, header, two rows, the count
    EXPECT_EQ(screen[0].rfind("namer watch: 9 row(s)", 0), 0u);
    EXPECT_EQ(screen[2].substr(0, 17), "00:00:00:00:00:01");
    EXPECT_EQ(screen[3].substr(0, 17), "00:00:00:00:00:02");
    EXPECT_EQ(screen[4], "\u2026 7 more (\u2193/PgDn)");
}

// Device 1 is at .0x30 and heard at 0 s; device 2 is at .0x10 and heard at 5 s. By address, 0x10
// sorts first. By last seen, the most recent, device 2, comes first.
TEST(LiveTable, SortedByTheChosenColumnAndCutToTheWidth) {
    peer::LiveTable table(RunStart, SilentAge);
    table.Heard(Device(1, 0x0A4D0030), false, RunStart);
    table.Heard(Device(2, 0x0A4D0010), false, RunStart + seconds(5));
    const auto firstMac = [&](peer::SortColumn sort) {
        return peer::RenderLiveTable(table, RunStart + seconds(6), sort, 200,
                                     false)[2]
            .substr(0, 17);
    };
    EXPECT_EQ(firstMac(peer::SortColumn::Mac), "00:00:00:00:00:01");
    EXPECT_EQ(firstMac(peer::SortColumn::Address), "00:00:00:00:00:02");
    EXPECT_EQ(firstMac(peer::SortColumn::LastSeen), "00:00:00:00:00:02");
    // At width 20, every line, title included, is cut to at most 20 bytes.
    for (const std::string& line : peer::RenderLiveTable(
             table, RunStart, peer::SortColumn::Mac, 20, false))
        EXPECT_LE(line.size(), 20u);
}

// A device text holding an escape sequence and a 0x9B byte must reach the screen only as visible
// text.
TEST(LiveTable, DeviceTextsCannotReachTheTerminalAsControls) {
    peer::LiveTable table(RunStart, SilentAge);
    peer::DeviceDescription device = Device(1, 0x0A4D000B);
    device.texts[1] = "\x1b[2J\x9b";
    table.Heard(device, false, RunStart + seconds(10));  // new: shown bold
    const std::vector<std::string> screen = peer::RenderLiveTable(
        table, RunStart + seconds(11), peer::SortColumn::Mac, 300, true);
    // With colour on, the New row starts with the bold sequence.
    EXPECT_EQ(screen[2].rfind("\x1b[1m", 0), 0u);
    // The control bytes appear spelled out as backslash escapes.
    EXPECT_NE(screen[2].find("\\x1b[2J\\x9b"), std::string::npos);
    // The only other ESC byte starts the 4-byte sequence that ends the line.
    EXPECT_EQ(screen[2].find('\x1b', 1),
              screen[2].size() - 4);  // only the closing SGR
}

// The table of devices 1 to `count`, device N at 10.77.0.N, all seen.
peer::LiveTable Devices(uint64_t count) {
    // All devices are heard at RunStart and are on eth0.
    peer::LiveTable table(RunStart, SilentAge);
    for (uint64_t mac = 1; mac <= count; ++mac)
        table.Heard(Device(mac, 0x0A4D0000u + uint32_t(mac)), false, RunStart);
    return table;
}

// Formats a MAC as the table does, last byte in lowercase hex; for example, 18 gives
// "00:00:00:00:00:12".
std::string MacText(uint64_t mac) {
    char text[32];
    std::snprintf(text, sizeof text, "00:00:00:00:00:%02x", unsigned(mac));
    return text;
}

// Splitting on whitespace makes the checks independent of column padding.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// Test name suffix.
struct WidthCase {
    const char* name;
    size_t width;
    // Column headings expected, in order.
    std::vector<std::string> header;  // the columns shown, in order
};

class LiveTableWidths : public testing::TestWithParam<WidthCase> {};

// Narrow terminals lose texts first, then the other columns; LAST and
// STATE, the columns that change, always show.
TEST_P(LiveTableWidths, KeepTheLiveColumns) {
    // Both rows must fit each width.
    const WidthCase& c = GetParam();
    peer::LiveTable table(RunStart, SilentAge);
    peer::DeviceDescription device = Device(1, 0x0A4D000B);
    device.texts[0] = "Bench power supply PSU-3000";
    device.texts[1] = "firmware 4.2.1 build 2026-11-03";
    table.Heard(device, false, RunStart);
    table.Heard(Device(2, 0x0A4D000C), false, RunStart);
    const std::vector<std::string> screen =
        peer::RenderLiveTable(table, RunStart + seconds(3),
                              peer::SortColumn::Mac, c.width, false, 24);
    ASSERT_EQ(screen.size(), 4u);
    for (const std::string& line : screen)
        EXPECT_LE(peer::DisplayWidth(line), c.width) << line;
    EXPECT_EQ(Words(screen[1]), c.header) << screen[1];
    for (size_t row = 2; row < 4; ++row) {
        const std::vector<std::string> cells = Words(screen[row]);
        ASSERT_GE(cells.size(), 3u) << screen[row];
        // Whatever columns are dropped, LAST and STATE stay last with every row's values.
        EXPECT_EQ(cells[cells.size() - 2], "3s") << screen[row];
        EXPECT_EQ(cells.back(), "seen") << screen[row];
    }
}

// At 30 columns only MAC, LAST and STATE remain. At 60 the texts and HEARD-ON go, while SUBNET
// stays.
INSTANTIATE_TEST_SUITE_P(
    Terminals, LiveTableWidths,
    testing::ValuesIn(std::vector<WidthCase>{
        {"Narrow60", 60, {"MAC", "ADDRESS", "SUBNET", "LAST", "STATE"}},
        {"Classic80",
         80,
         {"MAC", "ADDRESS", "SUBNET", "HEARD-ON", "TYPE", "TEXT37", "LAST",
          "STATE"}},
        {"Wide132",
         132,
         {"MAC", "ADDRESS", "SUBNET", "HEARD-ON", "TYPE", "TEXT37", "TEXT38",
          "TEXT39", "TEXT40", "SERVICES", "LAST", "STATE"}},
        {"Tiny30", 30, {"MAC", "LAST", "STATE"}},
    }),
    [](const testing::TestParamInfo<WidthCase>& info) {
        return info.param.name;
    });

// At 80 columns the TEXT37 cell keeps 8 characters and ends in an ellipsis.
TEST(LiveTableView, ShortenedTextsEndInAnEllipsis) {
    peer::LiveTable table(RunStart, SilentAge);
    peer::DeviceDescription device = Device(1, 0x0A4D000B);
    device.texts[0] = "Bench power supply PSU-3000";
    table.Heard(device, false, RunStart);
    const std::vector<std::string> screen = peer::RenderLiveTable(
        table, RunStart, peer::SortColumn::Mac, 80, false, 24);
    EXPECT_NE(screen[2].find("  Bench po\u2026  "), std::string::npos)
        << screen[2];
}

// 30 rows on 24 lines: the title, header and count leave 21 rows. Row 21 is the last shown, and 30
// − 21 = 9 more.
TEST(LiveTableView, CountsTheRowsBelowTheScreen) {
    const peer::LiveTable table = Devices(30);
    const std::vector<std::string> screen = peer::RenderLiveTable(
        table, RunStart, peer::SortColumn::Mac, 80, false, 24);
    ASSERT_EQ(screen.size(), 24u);  // title, header, 21 rows, the count
    EXPECT_EQ(screen[22].substr(0, 17), MacText(21));
    EXPECT_EQ(screen[23], "\u2026 9 more (\u2193/PgDn)");
}

struct KeysCase {
    const char* name;
    std::string typed;  // bytes as the terminal sends them
    uint64_t firstShown;
    std::string title;  // how the title starts
    std::string last;   // how the last line starts
};

class LiveTableKeys : public testing::TestWithParam<KeysCase> {};

// 30 devices on a 10-line terminal: 7 rows show, the last line counts the
// others.
TEST_P(LiveTableKeys, MoveTheRowsShown) {
    // The view is rendered once before the keys are pressed. The PageDown case then moves by the 7
    // rows that fit on 10 lines.
    const KeysCase& c = GetParam();
    const peer::LiveTable table = Devices(30);
    peer::LiveTableView view;
    view.Render(table, RunStart, 100, false, 10);
    // DecodeKeys turns raw terminal bytes into keys; none of the sequences here may ask the loop
    // to quit or query.
    for (const peer::Key& key : peer::DecodeKeys(c.typed))
        EXPECT_EQ(view.Press(key), peer::ViewRequest::None);
    const std::vector<std::string> screen =
        view.Render(table, RunStart, 100, false, 10);
    ASSERT_GE(screen.size(), 3u);
    EXPECT_EQ(screen[0].rfind(c.title, 0), 0u) << screen[0];
    EXPECT_EQ(screen[2].substr(0, 17), MacText(c.firstShown));
    EXPECT_EQ(screen.back().rfind(c.last, 0), 0u) << screen.back();
}

// Both ESC [ B and ESC O B decode as Down. End shows rows 24 to 30, since 30 − 7 + 1 = 24. The
// filter "12" matches device 12's address and device 18's MAC ending ":12". 0x7F erases the typed
// q. Enter is accepted as \r or \n. Esc clears the filter.
INSTANTIATE_TEST_SUITE_P(
    Cases, LiveTableKeys,
    testing::ValuesIn(std::vector<KeysCase>{
        {"Unmoved", "", 1, "namer watch: 30 row(s)",
         "\u2026 23 more (\u2193/PgDn)"},
        {"Down", "\x1b[B", 2, "namer watch: 30 row(s)",
         "\u2026 22 more, 1 above (\u2191\u2193/PgUp/PgDn)"},
        {"DownUpDown", "\x1b[B\x1b[A\x1bOB", 2, "namer watch: 30 row(s)",
         "\u2026 22 more, 1 above (\u2191\u2193/PgUp/PgDn)"},
        {"PageDown", "\x1b[6~", 8, "namer watch: 30 row(s)",
         "\u2026 16 more, 7 above (\u2191\u2193/PgUp/PgDn)"},
        {"PageDownAndUp", "\x1b[6~\x1b[6~\x1b[5~", 8, "namer watch: 30 row(s)",
         "\u2026 16 more, 7 above (\u2191\u2193/PgUp/PgDn)"},
        {"End", "\x1b[F", 24, "namer watch: 30 row(s)",
         "\u2191 23 above (\u2191/PgUp/Home)"},
        {"EndThenUp", "\x1b[F\x1b[A", 23, "namer watch: 30 row(s)",
         "\u2026 1 more, 22 above (\u2191\u2193/PgUp/PgDn)"},
        {"EndThenHome", "\x1b[4~\x1b[1~", 1, "namer watch: 30 row(s)",
         "\u2026 23 more (\u2193/PgDn)"},
        {"FilterApplied", "/12\r", 12,
         "namer watch: 2/30 row(s) matching \"12\"", MacText(18)},
        {"FilterMatchesTexts", "/MODEL\n", 1,
         "namer watch: 30/30 row(s) matching \"MODEL\"",
         "\u2026 23 more (\u2193/PgDn)"},
        {"FilterCleared", "/12\r\x1b", 1, "namer watch: 30 row(s)",
         "\u2026 23 more (\u2193/PgDn)"},
        {"FilterBeingTyped", "/1q\x7fs", 1, "namer watch: 30 row(s)",
         "/1s_   (Enter: filter, Esc: clear)"},
    }),
    [](const testing::TestParamInfo<KeysCase>& info) {
        // Test name suffix.
        return info.param.name;
    });

TEST(LiveTableView, DownStopsAtTheLastRowsAndKeysAskTheLoop) {
    const peer::LiveTable table = Devices(30);
    peer::LiveTableView view;
    view.Render(table, RunStart, 100, false, 10);
    // Forty Down presses stop at row 24, the first row of the last full page of 7.
    for (int i = 0; i < 40; ++i) view.Press(peer::Key{peer::KeyName::Down, 0});
    EXPECT_EQ(view.Render(table, RunStart, 100, false, 10)[2].substr(0, 17),
              MacText(24));
    view.Press(peer::Key{peer::KeyName::Up, 0});
    EXPECT_EQ(view.Render(table, RunStart, 100, false, 10)[2].substr(0, 17),
              MacText(23));
    // q and r are handed back to the caller as requests; s is handled by the view itself and
    // changes the sort column.
    EXPECT_EQ(view.Press(peer::Key{peer::KeyName::Text, 'q'}),
              peer::ViewRequest::Quit);
    EXPECT_EQ(view.Press(peer::Key{peer::KeyName::Text, 'r'}),
              peer::ViewRequest::QueryNow);
    EXPECT_EQ(view.Press(peer::Key{peer::KeyName::Text, 's'}),
              peer::ViewRequest::None);
    EXPECT_NE(view.Render(table, RunStart, 100, false, 10)[0].find(
                  "sorted by ADDRESS"),
              std::string::npos);
}

}  // namespace
