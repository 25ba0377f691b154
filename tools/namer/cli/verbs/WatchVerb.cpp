// WatchVerb: `namer watch`: the presence of the devices as events (new,
// changed, silent, back, gone; peer/Presence.h), with --announcements every
// hello and boot-up probe reaching the protocol port instead, one line (or
// JSON object, or CSV line) each; or the live table of
// output/LiveTableView.h.
#include <algorithm>
#include <ctime>

#include "tools/namer/cli/MetricsListener.h"
#include "tools/namer/cli/Verb.h"
#include "tools/namer/output/DeviceRecord.h"
#include "tools/namer/output/LiveTableView.h"
#include "tools/namer/output/Terminal.h"
#include "tools/namer/output/TextTable.h"
#include "tools/namer/peer/AddressText.h"
#include "tools/namer/peer/Announcement.h"
#include "tools/namer/peer/Discovery.h"
#include "tools/namer/peer/LiveTable.h"
#include "tools/namer/peer/Presence.h"
#include "tools/namer/sinks/MqttAgent.h"

namespace peer {

namespace {

// How often the table is redrawn when nothing arrives (ages move on).
constexpr auto RedrawEvery = std::chrono::seconds(1);
// Longest wait for datagrams before the keyboard is looked at.
constexpr auto KeyLatency = std::chrono::milliseconds(100);

// Runs one of three loops: every hello and boot-up probe written as an event, presence changes
// from the presence loop (optionally published over MQTT instead), or a live table redrawn on the
// terminal. Define collects options, Convert checks their combinations and fixes count and
// duration, Needs tells the channel whether queries will be sent, and Run picks the mode. A
// metrics listener, when asked for, is started before any mode and fed after each presence step
// through Stepped. The helpers above WatchVerb turn one event into its text line, JSON record and
// CSV row.
std::string LocalTime(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    // Milliseconds come from the epoch count modulo 1000: a time 1 250 ms past a whole second
    // prints .250 after the local clock time.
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

// "HH:MM:SS.mmm EVENT[ from A:P] key=value ...", the device's table cells
// under their lowercase headers.
std::string EventLine(const std::string& event, const DeviceDescription& device,
                      const std::optional<Endpoint>& from,
                      std::chrono::system_clock::time_point when) {
    const std::vector<std::string> cells = DeviceTableRow(device);
    // Cells and headers are paired by index, and the loop reads header[i] for every cell, so the
    // header must be at least as long as the row.
    const std::vector<std::string> header = DeviceTableHeader();
    std::string line = LocalTime(when) + " " + event;
    if (from)
        line += " from " + FormatIpv4(from->address) + ":" +
                std::to_string(from->port);
    for (size_t i = 0; i < cells.size(); ++i) {
        std::string key = header[i];
        // Header "Name" with cell "x" becomes " name=x".
        for (char& c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        line += " " + key + "=" + cells[i];
    }
    return line;
}

// The CSV columns of an event: time, event, with `from` the sender's port,
// then the device's.
std::vector<std::string> EventCsvHeader(bool from) {
    std::vector<std::string> header{"time", "event"};
    // Only announcements carry a sender, and Run passes announcements_ here, so the column exists
    // exactly when WriteEvent will fill it.
    if (from) header.push_back("source_port");
    for (const std::string& key : DeviceCsvHeader()) header.push_back(key);
    return header;
}

// One event of `device` as a streamed row; `from`: the datagram's sender.
void WriteEvent(Writer& out, const std::string& event,
                const DeviceDescription& device,
                const std::optional<Endpoint>& from) {
    const auto now = std::chrono::system_clock::now();
    // The same `now` feeds both forms: fractional epoch seconds for JSON and CSV, local clock time
    // for the text line.
    const double time =
        std::chrono::duration<double>(now.time_since_epoch()).count();
    Row row;
    row.record = DeviceToJson(device);
    row.record["event"] = event;
    row.record["time"] = time;
    // The order must match EventCsvHeader: time, event, source_port when there is a sender, then
    // the device's own columns.
    row.csvCells = {CsvValue(time), event};
    if (from) {
        row.record["sourcePort"] = from->port;
        row.csvCells.push_back(std::to_string(from->port));
    }
    for (std::string& field : DeviceCsvRow(device))
        row.csvCells.push_back(std::move(field));
    // Each event is handed over both as a text line and as a row.
    out.Text(EventLine(event, device, from, now));
    out.Item(row);
}

class WatchVerb : public RequestVerb<WatchRequest> {
public:
    void Define(CLI::App& sub, CommonOptions& common, int) override {
        sub.add_option("--count", count_, "Stop after this many")
            ->check(CLI::Range(1, 1000000000));
        sub.add_option("--duration", duration_, "Stop after this many seconds")
            ->check(SecondsCheck(false));
        // --timeout writes into common.timeout, which Convert uses only when --duration is 0.
        sub.add_option("--timeout", common.timeout, "Same as --duration")
            ->check(SecondsCheck(false));
        AddInterfaceOption(&sub, common);
        AddFormatOptions(&sub, common, "Print one JSON object per line");
        sub.add_flag("--table", table_,
                     "The live table: one row per device, updated in place "
                     "(the default when stdout is a terminal; keys: q quit, r "
                     "query now, s sort, / filter, arrows, PgUp/PgDn, "
                     "Home/End scroll)");
        CLI::Option* announcements = sub.add_flag(
            "--announcements", announcements_,
            "Instead of presence events, one line per hello and boot-up "
            "probe as heard (sends no queries)");
        CLI::Option* age =
            sub.add_option("--age", age_,
                           "Seconds without a word until a device is silent "
                           "(default 30; gone after three)")
                ->check(SecondsCheck(false));
        CLI::Option* queryEvery =
            sub.add_option("--query-every", queryEvery_,
                           "Seconds between discovery queries, so that quiet "
                           "devices show (default 10)")
                ->check(SecondsCheck(false));
        // --announcements sends no queries, so ageing and query intervals mean nothing there.
        for (CLI::Option* option : {age, queryEvery})
            announcements->excludes(option);
        sub.add_option("--max-devices", maxDevices_,
                       "Table: rows kept at most; hellos of further devices "
                       "are left out (default " +
                           std::to_string(DefaultMaxDevices) + ")")
            ->check(CLI::Range(size_t(1), size_t(100000000)));
        // expected(0, 1) lets --listen stand without a value, leaving listenText_ empty. The
        // option pointer is kept so ConvertListen can test whether it was given at all.
        listenOption_ =
            sub.add_option("--listen", listenText_,
                           "Serve /metrics (Prometheus) and /targets (its HTTP "
                           "service discovery) on ADDR:PORT (default "
                           "127.0.0.1:" +
                               std::to_string(DefaultMetricsPort) + ")")
                ->expected(0, 1)
                ->type_name("[ADDR:PORT]");
        sub.add_flag("--listen-any", listenAny_,
                     "With --listen: on every address of this host, not only "
                     "the loopback");
        announcements->excludes(listenOption_);
        mqtt_.Define(sub);
    }

    void Convert(CommonOptions& common, std::istream& in) override {
        // --table demands table output from the shared --format options.
        if (table_ && !common.TableOutput())
            throw UsageError("--table and --format disagree");
        if (table_ && announcements_)
            throw UsageError("--table shows devices, not --announcements");
        ConvertListen();
        mqtt_.Convert(in);
        // Checked after mqtt_.Convert so that Wanted reflects the MQTT options.
        if (mqtt_.Wanted() && (table_ || announcements_))
            throw UsageError(
                "--mqtt publishes presence, not --table or "
                "--announcements");
        target_ = common.Target();
        // Kept because LiveTableWanted is consulted later in Needs and Run, which get no
        // CommonOptions.
        tableFormat_ = common.TableOutput();
        if (count_ > 0) request.count = count_;
        // Example: --duration 0 with --timeout 20 gives 20 s; with both 0 no duration is set and
        // only the count or a stop ends the watch.
        const double duration = duration_ > 0 ? duration_ : common.timeout;
        if (duration > 0) request.duration = Seconds(duration);
    }

    ChannelNeeds Needs(bool terminal) const override {
        ChannelNeeds needs;
        // With --announcements, Convert rules out --table and LiveTableWanted's terminal branch
        // needs no announcements, so such a run asks for no queries.
        needs.requests = !announcements_ || LiveTableWanted(terminal);
        needs.watching = true;
        return needs;
    }

    int Run(Session& session) override {
        // The listener starts before the mode is chosen, so it serves the live table as well.
        if (listen_) {
            std::string error;
            if (!metrics_.Start(*listen_, error)) {
                Note(session.notes, "--listen: " + error);
                return ExitFailure;
            }
            Note(session.notes, "serving http://" + metrics_.Where() +
                                    "/metrics and /targets");
        }
        // The live table never meets MQTT: --table with --mqtt is rejected in Convert, and the
        // terminal default requires MQTT to be off.
        if (LiveTableWanted(session.terminal)) return RunLiveTable(session);
        if (mqtt_.Wanted() && !mqtt_.Start(session.notes)) return ExitFailure;
        Writer& out = session.out;
        out.Start("watch");
        out.StartList("events",
                      ListShape{{}, {}, EventCsvHeader(announcements_), true});
        const int seen = announcements_ ? WatchAnnouncements(session, out)
                                        : FollowPresence(session, out);
        out.EndList();
        out.End();
        if (mqtt_.Wanted()) return mqtt_.Stop();
        // With --count, success needs at least that many events; without it, at least one.
        if (request.count)
            return seen >= *request.count ? ExitSuccess : ExitFailure;
        return seen > 0 ? ExitSuccess : ExitFailure;
    }

private:
    // On a terminal, watch shows its live table unless told otherwise.
    bool LiveTableWanted(bool terminal) const {
        // The live table is the default on a terminal only when the format is a table and there is
        // no --count, --announcements or --mqtt.
        return table_ || (terminal && tableFormat_ && !request.count &&
                          !announcements_ && !mqtt_.Wanted());
    }

    // --listen and --listen-any read into listen_.
    void ConvertListen();
    // After each step of the presence loop: the snapshot /metrics reads.
    PresenceStepped Stepped() {
        // Without --listen this returns an empty function, which callers test before calling.
        if (!listen_) return {};
        return [this](const PresenceFollower& follower) {
            metrics_.Publish(follower);
        };
    }
    // What the options ask of the presence loop.
    PresenceRequest Presence() const;
    int RunLiveTable(Session& session);
    // The events written to `out`; how many there were.
    int WatchAnnouncements(Session& session, Writer& out);
    int FollowPresence(Session& session, Writer& out);
    // The table's loop on `terminal`; what it has to note goes to `held`,
    // to be told once the screen is given back.
    void ShowLiveTable(Session& session, Terminal& terminal,
                       std::vector<std::string>& held);

    int count_ = 0;
    double duration_ = 0;
    bool table_ = false;
    bool announcements_ = false;
    double age_ = 30;
    double queryEvery_ = 10;
    size_t maxDevices_ = DefaultMaxDevices;
    Endpoint target_;
    bool tableFormat_ = true;
    CLI::Option* listenOption_ = nullptr;
    std::string listenText_;
    bool listenAny_ = false;
    std::optional<web::ListenAddress> listen_;
    MetricsListener metrics_;
    MqttAgent mqtt_;
};

void WatchVerb::ConvertListen() {
    // --listen-any on its own is rejected.
    if (listenAny_ && !listenOption_->count())
        throw UsageError("--listen-any goes with --listen");
    if (!listenOption_->count()) return;
    std::string error;
    listen_ = web::ParseListenAddress(listenText_, DefaultMetricsPort, error);
    if (!listen_) throw UsageError("--listen " + error);
    const bool addressGiven =
        !listenText_.empty() && listenText_.front() != ':';
    if (listenAny_ && addressGiven && !listen_->Any())
        throw UsageError("--listen-any and the address of --listen disagree");
    // Address 0 listens on every address of the host, so ":9100 --listen-any" serves on all of
    // them.
    if (listenAny_) listen_->address = 0;
}

int WatchVerb::WatchAnnouncements(Session& session, Writer& out) {
    return peer::WatchAnnouncements(
        *session.channel, request,
        [&](const Announcement& heard) {
            // Announcements carry their sender, so the source_port column is filled.
            WriteEvent(out, heard.event, heard.device, heard.from);
        },
        session.notes);
}

// Rebuilt on each call from the options and from the count and duration set in Convert.
PresenceRequest WatchVerb::Presence() const {
    PresenceRequest presence;
    presence.target = target_;
    presence.queryEvery = Seconds(queryEvery_);
    presence.age = Seconds(age_);
    presence.maxRows = maxDevices_;
    presence.count = request.count;
    presence.duration = request.duration;
    return presence;
}

int WatchVerb::FollowPresence(Session& session, Writer& out) {
    const PresenceHandler write = [&](const PresenceEvent& event) {
        // Presence events have no sender, matching EventCsvHeader(false).
        WriteEvent(out, PresenceChangeWord(event.change), event.row.device,
                   std::nullopt);
    };
    // With MQTT the agent runs the presence loop and gets the same writer and step hook.
    if (mqtt_.Wanted())
        return mqtt_.Follow(*session.channel, Presence(), write, session.notes,
                            Stepped());
    return peer::FollowPresence(*session.channel, Presence(), write,
                                session.notes, Stepped());
}

int WatchVerb::RunLiveTable(Session& session) {
    std::vector<std::string> held;
    {
        Terminal terminal;
        if (!terminal.Enter()) {
            Note(session.notes, "watch --table needs a terminal");
            // An Enter failure counts as a usage error.
            return ExitUsage;
        }
        ShowLiveTable(session, terminal, held);
    }
    for (const std::string& line : held) Note(session.notes, line);
    // The live table exits with success however it ends.
    return ExitSuccess;
}

void WatchVerb::ShowLiveTable(Session& session, Terminal& terminal,
                              std::vector<std::string>& held) {
    // Notes are collected instead of printed while the table owns the screen.
    const Notes hold = [&](const std::string& line) { held.push_back(line); };
    PresenceFollower follower(*session.channel, Presence(), hold);
    const PresenceStepped stepped = Stepped();
    const Clock::time_point start = Clock::now();
    // Without a duration the end is the largest time point, so only q or an interrupt stops the
    // loop.
    const Clock::time_point end =
        request.duration ? start + *request.duration : Clock::time_point::max();
    LiveTableView view;
    Clock::time_point nextDraw = start;
    for (Clock::time_point now = start; now < end && !terminal.Interrupted();
         now = Clock::now()) {
        // Each step waits at most KeyLatency and never past the end. At 30 ms before the end it
        // waits only those 30 ms, so keys are read at least every 100 ms.
        bool changed = follower.Step(std::min(now + KeyLatency, end));
        if (stepped) stepped(follower);
        bool quit = false;
        for (const Key& key : terminal.Keys()) {
            const ViewRequest asked = view.Press(key);
            if (asked == ViewRequest::Quit) quit = true;
            if (asked == ViewRequest::QueryNow) follower.QueryNow();
            // Any key counts as a change, so its effect is drawn at once.
            changed = true;
        }
        if (quit) break;
        // Refreshed after the step and the keys, so nextDraw is measured from the moment of
        // drawing.
        now = Clock::now();
        // With nothing new, the table is still redrawn once per RedrawEvery so that ages keep
        // moving.
        if (!changed && now < nextDraw) continue;
        const size_t width = terminal.Width();
        std::vector<std::string> screen =
            view.Render(follower.Table(), now, width, true, terminal.Height());
        // First, so that a narrow terminal still shows it.
        if (follower.QueryFailed())
            screen[0] =
                CutToWidth("(the query could not be sent) " + screen[0], width);
        terminal.Draw(screen);
        nextDraw = now + RedrawEvery;
    }
    // Called after every way out of the loop, including q.
    follower.Finish();
}

}  // namespace

std::unique_ptr<VerbCommand> MakeWatchVerb() {
    return std::make_unique<WatchVerb>();
}

}  // namespace peer
