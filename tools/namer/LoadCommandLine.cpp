// LoadCommandLine: CLI11 set-up and the conversion into LoadSettings.
#include "tools/namer/LoadCommandLine.h"

#include <ostream>
#include <string>

#include <CLI/CLI.hpp>

#include "namer/wire/Protocol.h"
#include "tools/namer/AddressText.h"
#include "tools/namer/CommandLine.h"
#include "tools/namer/OptionChecks.h"

namespace peer {

namespace {

// Window and query ports are sockets of their own; together they stay
// below the usual limit of 1024 open files.
constexpr int kMaxWindow = 512;
// Window and query ports together need at most 512 + 256 = 768 sockets.
constexpr int kMaxQueryPorts = 256;
constexpr double kMaxSeconds = 3600;

// The raw option values CLI11 writes into; the initial values are the option defaults, and Convert
// reads them only after a successful parse.
struct Typed {
    std::string mac;
    std::string target;
    int port = NamerPort;
    bool echo = false;
    // 0 means no baseline; the range check rejects 0 when the option is given.
    int baselinePort = 0;
    int window = 16;
    double duration = 5;
    double warmup = 1;
    double timeout = 1;
    double queriesPerSecond = 0;
    int queryPorts = 64;
    std::string bind = "0.0.0.0";
    bool json = false;
};

// A load goes to one host: no broadcast, multicast or unspecified address.
bool ValidUnicast(const std::string& text) {
    // Rejects the zero address and every value at or above 0xE0000000; any other text ParseIpv4
    // accepts passes.
    const std::optional<uint32_t> address = ParseIpv4(text);
    return address && *address != 0 && *address < 0xE0000000u;
}

// duration_cast truncates toward zero, so 0.001 gives 1 ms.
Clock::duration Seconds(double seconds) {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(seconds));
}

// Dereferences the parsed MAC and addresses unchecked: callable only after the validators of
// Define have accepted them.
LoadSettings Convert(const Typed& typed) {
    LoadSettings settings;
    LoadPlan& plan = settings.plan;
    plan.mac = *ParseMac(typed.mac);
    plan.target =
        Endpoint{*ParseIpv4(typed.target), static_cast<uint16_t>(typed.port)};
    plan.echo = typed.echo;
    plan.window = static_cast<size_t>(typed.window);
    plan.duration = Seconds(typed.duration);
    plan.warmup = Seconds(typed.warmup);
    plan.timeout = Seconds(typed.timeout);
    plan.queriesPerSecond = typed.queriesPerSecond;
    // Without queries the query port count is 0, so the default 64 opens no sockets.
    plan.queryPorts =
        typed.queriesPerSecond > 0 ? static_cast<size_t>(typed.queryPorts) : 0;
    if (typed.baselinePort > 0)
        settings.baselinePort = static_cast<uint16_t>(typed.baselinePort);
    settings.bind = *ParseIpv4(typed.bind);
    settings.json = typed.json;
    return settings;
}

void Define(CLI::App& app, Typed& typed) {
    app.add_option(
           "mac", typed.mac,
           "Hardware address of the device (also in the echo run's requests)")
        ->required()
        ->check(
            Checked("MAC", "a hardware address XX:XX:XX:XX:XX:XX", ValidMac));
    app.add_option("--target", typed.target,
                   "The device's own address (no broadcast)")
        ->required()
        ->check(Checked("IPV4", "a unicast IPv4 address", ValidUnicast));
    app.add_option("--port", typed.port, "Port the pings go to (default 1069)")
        ->check(CLI::Range(1, 65535));
    CLI::Option* echo = app.add_flag(
        "--echo", typed.echo,
        "The target is a UDP echo server: its answer is the request itself");
    CLI::Option* baseline =
        app.add_option("--baseline-port", typed.baselinePort,
                       "Then measure the echo server on this port of the "
                       "target the same way, and print the ratio")
            ->check(CLI::Range(1, 65535));
    // The baseline is an echo run compared with a device run, so the main target may not itself be
    // an echo server.
    echo->excludes(baseline);
    app.add_option("--window", typed.window,
                   "Pings kept in flight, each from its own port (default 16)")
        ->check(CLI::Range(1, kMaxWindow));
    app.add_option("--duration", typed.duration,
                   "Seconds of counted pings (default 5)")
        ->check(CLI::Range(0.001, kMaxSeconds));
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
    // needs() makes --query-ports an error unless --queries-per-second is also given.
    app.add_option("--query-ports", typed.queryPorts,
                   "Ports the queries come from, in turn (default 64)")
        ->check(CLI::Range(1, kMaxQueryPorts))
        ->needs(queries);
    // Queries go only into a device run with no baseline, so they cannot distort the comparison.
    queries->excludes(baseline);
    queries->excludes(echo);
    app.add_option("--bind", typed.bind,
                   "Local address of the sockets (default 0.0.0.0)")
        ->check(Checked("IPV4", "a dotted IPv4 address", ValidIpv4));
    app.add_flag("--json", typed.json, "Print one JSON object instead of text");
}

}  // namespace

LoadParse ParseLoadCommandLine(int argc, const char* const argv[],
                               std::ostream& out, std::ostream& err) {
    CLI::App app{
        "namer load: keep a window of pings in flight against one device and "
        "report responses per "
        "second, loss and latency; optionally flood it with queries, or "
        "compare it with a UDP echo "
        "server. Every loop ends by itself after --warmup + --duration + "
        "--timeout seconds."};
    app.name("namer load");
    Typed typed;
    Define(app, typed);
    // Convert is reached only when every check passed.
    try {
        app.parse(argc, argv);
        return LoadParse{Convert(typed), ExitSuccess};
    } catch (const CLI::ParseError& error) {
        // CLI11 reports --help as a ParseError with exit code 0; app.exit prints the help to
        // `out`.
        if (error.get_exit_code() == 0) {
            app.exit(error, out, err);
            return LoadParse{std::nullopt, ExitSuccess};
        }
        // Any other parse error is a usage error: message on `err`, exit code ExitUsage.
        err << "namer load: " << error.what()
            << "\nRun with --help for more information.\n";
    }
    return LoadParse{std::nullopt, ExitUsage};
}

}  // namespace peer
