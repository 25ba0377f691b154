// LoadVerb: `namer load`, a lab tool: keeps a window of pings in flight
// against one device and reports responses per second, loss and latency
// (load/LoadMeasurements.h).
//
//   namer load MAC --target ADDR [--port P] [--echo | --baseline-port P]
//              [--window N] [--duration S] [--warmup S] [--timeout S]
//              [--queries-per-second Q [--query-ports P]] [--bind ADDR] [--json]
#include "namer/wire/Protocol.h"
#include "tools/namer/cli/OptionChecks.h"
#include "tools/namer/cli/Verb.h"
#include "tools/namer/load/LoadMeasurements.h"
#include "tools/namer/peer/AddressText.h"

namespace peer {

namespace {

// Window and query ports are sockets of their own; together they stay
// below the usual limit of 1024 open files.
constexpr int MaxWindow = 512;
// At the maxima, 512 window sockets plus 256 query ports make 768 sockets, which leaves room under
// 1024 for the other open files.
constexpr int MaxQueryPorts = 256;
// Caps --duration at one hour.
constexpr double MaxLoadSeconds = 3600;

// The options as typed.
struct LoadOptions {
    // Defaults here match the defaults named in the help texts. baselinePort 0 and
    // queriesPerSecond 0 both mean off.
    std::string mac;
    std::string target;
    int port = NamerPort;
    bool echo = false;
    int baselinePort = 0;
    int window = 16;
    double duration = 5;
    double warmup = 1;
    double timeout = 1;
    double queriesPerSecond = 0;
    int queryPorts = 64;
    std::string bind = "0.0.0.0";
};

// A load goes to one host: no broadcast, multicast or unspecified address.
bool ValidUnicast(const std::string& text) {
    const std::optional<uint32_t> address = ParseIpv4(text);
    return address && *address != 0 && *address < 0xE0000000u;
}

void DefineLoadOptions(CLI::App& app, LoadOptions& typed,
                       CommonOptions& common) {
    app.add_option(
           "mac", typed.mac,
           "Hardware address of the device (also in the echo run's requests)")
        ->required()
        ->check(MacCheck);
    app.add_option("--target", typed.target,
                   "The device's own address (no broadcast)")
        ->required()
        ->check(Checked("IPV4", "a unicast IPv4 address", ValidUnicast));
    app.add_option("--port", typed.port, "Port the pings go to (default 1069)")
        ->check(CLI::Range(1, 65535));
    // The pointers are kept so that conflicts between options can be declared once all of them
    // exist.
    CLI::Option* echo = app.add_flag(
        "--echo", typed.echo,
        "The target is a UDP echo server: its answer is the request itself");
    CLI::Option* baseline =
        app.add_option("--baseline-port", typed.baselinePort,
                       "Then measure the echo server on this port of the "
                       "target the same way, and print the ratio")
            ->check(CLI::Range(1, 65535));
    // A baseline run measures an echo server beside the device, so it makes no sense when the
    // target itself is treated as an echo server.
    echo->excludes(baseline);
    app.add_option("--window", typed.window,
                   "Pings kept in flight, each from its own port (default 16)")
        ->check(CLI::Range(1, MaxWindow));
    app.add_option("--duration", typed.duration,
                   "Seconds of counted pings (default 5)")
        ->check(CLI::Range(0.001, MaxLoadSeconds));
    app.add_option("--warmup", typed.warmup,
                   "Seconds of uncounted pings first (default 1)")
        ->check(CLI::Range(0.0, 60.0));
    app.add_option("--timeout", typed.timeout,
                   "Seconds after which a ping counts as lost (default 1)")
        ->check(CLI::Range(0.001, 60.0));
    CLI::Option* queries =
        app.add_option("--queries-per-second", typed.queriesPerSecond,
                       "Also flood the device with this many discovery queries "
                       "per second (default 0: none)")
            ->check(CLI::Range(0.0, 100000.0));
    // needs(queries) makes CLI11 reject --query-ports given without --queries-per-second.
    app.add_option("--query-ports", typed.queryPorts,
                   "Ports the queries come from, in turn (default 64)")
        ->check(CLI::Range(1, MaxQueryPorts))
        ->needs(queries);
    // Flooding cannot be combined with an echo target or a baseline run.
    queries->excludes(baseline);
    queries->excludes(echo);
    app.add_option("--bind", typed.bind,
                   "Local address of the sockets (default 0.0.0.0)")
        ->check(Checked("IPV4", "a dotted IPv4 address", ValidIpv4));
    // Only --json is offered, not the common format options.
    app.add_flag("--json", common.json,
                 "Print one JSON object instead of text");
}

// Define stores the raw values in typed_, Convert turns them into LoadSettings, and Run passes
// them to RunLoadMeasurements.
class LoadVerb : public RequestVerb<LoadSettings> {
public:
    void Define(CLI::App& sub, CommonOptions& common, int) override {
        sub.description(
            "namer load: keep a window of pings in flight against one device "
            "and report responses per second, loss and latency; optionally "
            "flood it with queries, or compare it with a UDP echo server. "
            "Every loop ends by itself after --warmup + --duration + "
            "--timeout seconds.");
        sub.footer("");
        DefineLoadOptions(sub, typed_, common);
    }

    // Dereferences ParseIpv4 for --target and --bind unchecked; this relies on the parse-time
    // checks having accepted both.
    void Convert(CommonOptions&, std::istream&) override {
        LoadPlan& plan = request.plan;
        plan.mac = Mac(typed_.mac);
        plan.target = Endpoint{*ParseIpv4(typed_.target),
                               static_cast<uint16_t>(typed_.port)};
        plan.echo = typed_.echo;
        plan.window = static_cast<size_t>(typed_.window);
        plan.duration = Seconds(typed_.duration);
        plan.warmup = Seconds(typed_.warmup);
        plan.timeout = Seconds(typed_.timeout);
        plan.queriesPerSecond = typed_.queriesPerSecond;
        // With no flood the port count is 0, so the default of 64 is not applied.
        plan.queryPorts = typed_.queriesPerSecond > 0
                              ? static_cast<size_t>(typed_.queryPorts)
                              : 0;
        // request.baselinePort is left untouched unless a port was given.
        if (typed_.baselinePort > 0)
            request.baselinePort = static_cast<uint16_t>(typed_.baselinePort);
        request.bind = *ParseIpv4(typed_.bind);
    }

    // Asks the session not to open its channel; the measurement opens its own sockets through
    // OpenUdpPool.
    ChannelNeeds Needs(bool) const override {
        ChannelNeeds needs;
        needs.open = false;
        return needs;
    }

    // Output goes straight to session.out and session.err; the exit code reflects the bool
    // returned by RunLoadMeasurements.
    int Run(Session& session) override {
        return RunLoadMeasurements(request, OpenUdpPool, session.out,
                                   session.err)
                   ? ExitSuccess
                   : ExitFailure;
    }

private:
    LoadOptions typed_;
};

}  // namespace

std::unique_ptr<VerbCommand> MakeLoadVerb() {
    return std::make_unique<LoadVerb>();
}

}  // namespace peer
