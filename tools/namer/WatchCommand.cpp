// WatchCommand: `namer watch`, every hello and boot-up probe reaching the
// protocol port: one line each, or the live table of LiveTable.h.
#include <ctime>
#include <ostream>

#include "namer/wire/Protocol.h"
#include "tools/namer/AddressText.h"
#include "tools/namer/CommandLine.h"
#include "tools/namer/Commands.h"
#include "tools/namer/DeviceDescription.h"
#include "tools/namer/Discovery.h"
#include "tools/namer/LiveTable.h"
#include "tools/namer/PrintableText.h"
#include "tools/namer/Terminal.h"

namespace peer {

namespace {

// Formats the wall-clock time of day as HH:MM:SS.mmm in the local zone; the milliseconds come from
// the epoch count modulo 1000, so 1234567 ms since the epoch gives .567.
std::string LocalTime(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    const long ms =
        static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                              when.time_since_epoch())
                              .count() %
                          1000);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03ld", parts.tm_hour,
                  parts.tm_min, parts.tm_sec, ms);
    return text;
}

// Builds the plain-text line of one announcement: time, event and source, then one key=value per
// table cell, with the table header lowercased as the key (a header "MAC" gives "mac=...").
std::string EventLine(const char* event, const Endpoint& from,
                      const DeviceDescription& device,
                      std::chrono::system_clock::time_point when) {
    const std::vector<std::string> cells = DeviceTableRow(device);
    const std::vector<std::string> header = DeviceTableHeader();
    std::string line = LocalTime(when) + " " + event + " from " +
                       FormatIpv4(from.address) + ":" +
                       std::to_string(from.port);
    // Header and cells are walked by the same index, so DeviceTableHeader must give at least as
    // many entries as DeviceTableRow.
    for (size_t i = 0; i < cells.size(); ++i) {
        std::string key = header[i];
        for (char& c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        line += " " + key + "=" + cells[i];
    }
    return line;
}

// The announcement a datagram carries: "hello" or "boot-up" and the
// device, placed on the interface it arrived on.
std::optional<std::pair<const char*, DeviceDescription>> Announcement(
    const Datagram& datagram, const DatagramChannel& channel) {
    std::optional<Message> message =
        DecodeMessage(datagram.bytes.data(), datagram.bytes.size());
    // Answers from devices and undecodable datagrams are not announcements; only requests count.
    if (!message || message->IsResponse()) return std::nullopt;
    const char* event = message->command == Command::Hello    ? "hello"
                        : message->command == Command::BootUp ? "boot-up"
                                                              : nullptr;
    if (!event) return std::nullopt;
    std::optional<DeviceDescription> device =
        DescribeDevice(*message, datagram.from.address);
    if (!device) return std::nullopt;
    // Fills in the device's interface from the one the datagram arrived on, among the channel's
    // interfaces.
    PlaceDevice(*device, datagram.arrivedOn, channel.Interfaces());
    return std::make_pair(event, std::move(*device));
}

// How often the table is redrawn when nothing arrives (ages move on).
constexpr auto kRedrawEvery = std::chrono::seconds(1);
// Longest wait for datagrams before the keyboard is looked at.
constexpr auto kKeyLatency = std::chrono::milliseconds(100);

// Runs the full-screen table: sends a discovery query every queryEvery, folds heard announcements
// into the table, handles keys, and redraws on change or at least once a second until the duration
// ends, the user quits or the terminal is interrupted.
int RunLiveTable(const Invocation& run, DatagramChannel& channel,
                 std::ostream& err) {
    Terminal terminal;
    if (!terminal.Enter()) {
        err << "namer: watch --table needs a terminal\n";
        return ExitUsage;
    }
    const Clock::time_point start = Clock::now();
    // Without --duration the end is time_point::max, so only q or an interrupt stops the loop.
    const Clock::time_point end = run.watchDuration ? start + *run.watchDuration
                                                    : Clock::time_point::max();
    LiveTable table(start, run.silentAge);
    SortColumn sort = SortColumn::Mac;
    Clock::time_point nextQuery = start, nextDraw = start;
    // Starts true so that no warning is shown before the first query has been tried.
    bool sent = true;
    for (Clock::time_point now = start; now < end && !terminal.Interrupted();
         now = Clock::now()) {
        if (now >= nextQuery) {
            sent = SendDiscoveryQuery(channel, run.target);
            nextQuery = now + run.queryEvery;
        }
        Datagram datagram;
        bool changed = false;
        // The receive deadline is the earliest of 100 ms ahead, the next query and the end, so the
        // keyboard is read at least every 100 ms and a due query is never held up by a steady
        // stream of datagrams.
        while (channel.Receive(datagram,
                               std::min({now + kKeyLatency, nextQuery, end}))) {
            if (std::optional<std::pair<const char*, DeviceDescription>> heard =
                    Announcement(datagram, channel)) {
                table.Heard(heard->second,
                            std::string(heard->first) == "boot-up",
                            Clock::now());
                changed = true;
            }
        }
        bool quit = false;
        while (std::optional<char> key = terminal.Key()) {
            if (*key == 'q' || *key == 'Q') quit = true;
            // Pulling the next query to now makes the next loop pass send it at once.
            if (*key == 'r' || *key == 'R') nextQuery = Clock::now();
            // Each s advances the sort column by one, wrapping to the first after the last of
            // SortColumnCount.
            if (*key == 's' || *key == 'S')
                sort = static_cast<SortColumn>((static_cast<int>(sort) + 1) %
                                               SortColumnCount);
            // Any key, even an unknown one, forces a redraw.
            changed = true;
        }
        if (quit) break;
        now = Clock::now();
        // Without news the screen is redrawn only once nextDraw has passed, so ages still advance
        // about once a second.
        if (!changed && now < nextDraw) continue;
        // Devices silent past run.silentAge are aged out just before drawing so the screen never
        // shows them stale.
        table.Expire(now);
        std::vector<std::string> screen =
            RenderLiveTable(table, now, sort, terminal.Width(), true);
        // The note goes on the first screen line, which RenderLiveTable is relied on to provide.
        if (!sent) screen[0] += "  (the query could not be sent)";
        terminal.Draw(screen);
        nextDraw = now + kRedrawEvery;
    }
    return ExitSuccess;
}

}  // namespace

// Prints each announcement as it arrives until --count is reached or the deadline passes;
// datagrams that are not announcements neither print nor count.
int RunWatch(const Invocation& run, DatagramChannel& channel, std::ostream& out,
             std::ostream& err) {
    if (run.liveTable) return RunLiveTable(run, channel, err);
    const Clock::time_point deadline = run.watchDuration
                                           ? Clock::now() + *run.watchDuration
                                           : Clock::time_point::max();
    int seen = 0;
    if (run.format == OutputFormat::Csv) {
        std::vector<std::string> header{"time", "event", "source_port"};
        for (const std::string& key : DeviceCsvHeader()) header.push_back(key);
        // The CSV header is written before anything arrives, so a run that hears nothing still
        // gives a well-formed empty CSV.
        out << CsvLine(header) << std::endl;
    }
    Datagram datagram;
    // The count is checked before Receive, so once it is reached no further datagram is waited
    // for.
    while ((!run.watchCount || seen < *run.watchCount) &&
           channel.Receive(datagram, deadline)) {
        std::optional<std::pair<const char*, DeviceDescription>> heard =
            Announcement(datagram, channel);
        if (!heard) continue;
        const char* event = heard->first;
        const DeviceDescription* device = &heard->second;
        const auto now = std::chrono::system_clock::now();
        // Seconds since the epoch with a fraction, shared by the JSON and CSV forms.
        const double time =
            std::chrono::duration<double>(now.time_since_epoch()).count();
        if (run.format == OutputFormat::Json) {
            nlohmann::json line = JsonDocument("watch");
            line.update(DeviceToJson(*device));
            line["event"] = event;
            line["sourcePort"] = datagram.from.port;
            line["time"] = time;
            out << JsonText(line) << std::endl;
        } else if (run.format == OutputFormat::Csv) {
            std::vector<std::string> fields{CsvValue(time), event,
                                            std::to_string(datagram.from.port)};
            for (std::string& field : DeviceCsvRow(*device))
                fields.push_back(std::move(field));
            out << CsvLine(fields) << std::endl;
        } else {
            out << EventLine(event, datagram.from, *device, now) << std::endl;
        }
        ++seen;
    }
    // With --count, success needs the full count (--count 3 with only 2 heard before --duration
    // ends fails); without it, one announcement is enough.
    if (run.watchCount)
        return seen >= *run.watchCount ? ExitSuccess : ExitFailure;
    return seen > 0 ? ExitSuccess : ExitFailure;
}

}  // namespace peer
