// ServeVerb: `namer serve`: the devices and the actions on them as a page
// in the browser (web/ServeApi.h), served from this host until Ctrl-C or
// SIGTERM.  Listens on loopback unless told otherwise; another address
// takes an access token, printed once with the URL.
#include <iostream>
#include <thread>

#include "tools/namer/cli/OpenBrowser.h"
#include "tools/namer/cli/StopSignals.h"
#include "tools/namer/cli/Verb.h"
#include "tools/namer/web/ListenAddress.h"
#include "tools/namer/web/PresenceFeed.h"
#include "tools/namer/web/ServeApi.h"
#include "tools/namer/web/ServeJobs.h"

namespace peer {

namespace {

// How often the run looks for a stop.
constexpr auto StopLatency = std::chrono::milliseconds(100);

// Convert checks and stores the listen address, device addressing and presence settings. Run
// builds the web context from them, serves it, and polls for a stop.
class ServeVerb : public VerbCommand {
public:
    void Define(CLI::App& sub, CommonOptions& common, int) override {
        // Port 0 is allowed and is passed on to ParseListenAddress; it stands for a free port
        // chosen when the server starts.
        sub.add_option("--port", port_,
                       "Port to listen on (default: a free one)")
            ->check(CLI::Range(0, 65535));
        sub.add_option("--listen", listen_,
                       "Address and port to listen on, ADDR[:PORT] (default "
                       "127.0.0.1); an address other than loopback "
                       "requires the token printed with the URL")
            ->type_name("ADDR[:PORT]");
        sub.add_flag("--open", open_, "Open the page in the desktop's browser");
        sub.add_option("--age", age_,
                       "Seconds without a word until a device is silent "
                       "(default 30; gone after three)")
            ->check(SecondsCheck(false));
        sub.add_option("--query-every", queryEvery_,
                       "Seconds between discovery queries (default 10)")
            ->check(SecondsCheck(false));
        sub.add_option("--max-devices", maxDevices_,
                       "Rows kept at most (default " +
                           std::to_string(DefaultMaxDevices) + ")")
            ->check(CLI::Range(size_t(1), size_t(100000000)));
        sub.add_option("--duration", duration_,
                       "Stop after this many seconds (default: at Ctrl-C)")
            ->check(SecondsCheck(false));
        sub.add_option("--timeout", common.timeout,
                       "Seconds to wait for each device's answer to an "
                       "action (default 1)")
            ->check(SecondsCheck(false));
        AddInterfaceOption(&sub, common);
    }

    // Any error from ParseListenAddress and the wildcard address both become usage errors, so bad
    // listen input fails before any socket is opened.
    void Convert(CommonOptions& common, std::istream&) override {
        std::string error;
        const std::optional<web::ListenAddress> listen =
            web::ParseListenAddress(listen_.empty() ? "127.0.0.1" : listen_,
                                    port_, error);
        if (!listen) throw UsageError("--listen: " + error);
        if (listen->Any())
            throw UsageError(
                "--listen: name one address of this host, not 0.0.0.0: the "
                "page answers only to the address it was opened at");
        listen_address_ = *listen;
        device_ = common.Device();
        presence_.target = common.Target();
        presence_.age = Seconds(age_);
        presence_.queryEvery = Seconds(queryEvery_);
        presence_.maxRows = maxDevices_;
    }

    // Asks for a watching channel, which the presence feed reads.
    ChannelNeeds Needs(bool) const override {
        ChannelNeeds needs;
        needs.watching = true;
        return needs;
    }

    int Run(Session& session) override;

private:
    uint16_t port_ = 0;
    std::string listen_;
    bool open_ = false;
    // duration_ 0 means no time limit: Run then waits for a signal.
    double age_ = 30, queryEvery_ = 10, duration_ = 0;
    size_t maxDevices_ = DefaultMaxDevices;
    web::ListenAddress listen_address_;
    Addressing device_;
    PresenceRequest presence_;
};

int ServeVerb::Run(Session& session) {
    const StopSignals signals("namer: stopping\n",
                              "namer: quit at once: an apply job may have "
                              "been left half done\n");
    // The context holds pointers to feed and jobs, which live on this stack frame. They must stay
    // alive until the server, jobs and feed thread are stopped at the end of Run.
    web::ServeContext context;
    context.access.address = listen_address_.AddressText();
    context.access.loopback = listen_address_.Loopback();
    // A token is generated only for a non-loopback address; it is later appended to the printed
    // URL.
    if (!context.access.loopback) context.access.token = web::RandomToken();
    context.interfaces = session.channel->Interfaces();
    context.actions.openChannel = session.openChannel;
    context.actions.device = device_;
    web::PresenceFeed feed(*session.channel, presence_, session.notes);
    web::ServeJobs jobs(context.actions, feed);
    context.feed = &feed;
    context.jobs = &jobs;

    web::HttpServer server;
    web::RouteServe(server, context);
    web::HttpServerOptions options;
    options.address = context.access.address;
    options.port = listen_address_.port;
    std::string error;
    // When the server fails to start, the error is noted and nothing is printed to out.
    if (!server.Start(options, error)) {
        Note(session.notes, error);
        return ExitFailure;
    }
    // Asks the server for its port, which yields the real port when port 0 was requested.
    context.access.port = server.Port();
    std::string url = "http://" + context.access.address + ":" +
                      std::to_string(server.Port()) + "/";
    if (context.access.token) url += "?token=" + *context.access.token;
    session.out.Start("serve", ResultShape{false, false, {"url"}});
    session.out.Attr("url", url);
    session.out.Text(url);
    session.out.End();
    // Flushes so the URL shows at once, before the long wait below.
    std::cout.flush();
    if (open_)
        if (const std::optional<std::string> why = OpenInBrowser(url))
            Note(session.notes, *why);

    std::atomic<bool> stopFeed{false};
    // The feed runs on its own thread until stopFeed is set; it captures locals by reference, so
    // it must be joined before Run returns.
    std::thread follower([&] { feed.Run(stopFeed); });
    // Without --duration the end is the largest time point, so only a signal ends the loop.
    const Clock::time_point end = duration_ > 0
                                      ? Clock::now() + Seconds(duration_)
                                      : Clock::time_point::max();
    // Checks for a stop every StopLatency (100 ms) and collects browser launchers on each pass.
    while (!signals.Stopped() && Clock::now() < end) {
        std::this_thread::sleep_for(StopLatency);
        CollectBrowserLaunchers();
    }
    // The server stops first so no new request reaches jobs or feed. Then jobs stop, and the feed
    // thread is told to stop and joined.
    server.Stop();
    jobs.Stop();
    stopFeed = true;
    follower.join();
    // A run ended by a signal returns the signal's exit status; a run that reached its --duration
    // returns success.
    return signals.Stopped() ? signals.ExitStatus() : ExitSuccess;
}

}  // namespace

std::unique_ptr<VerbCommand> MakeServeVerb() {
    return std::make_unique<ServeVerb>();
}

}  // namespace peer
