// MetricsListener: /metrics and /targets served from the latest snapshot.
#include "tools/namer/cli/MetricsListener.h"

#include "tools/namer/output/MetricsText.h"
#include "tools/namer/output/ServiceTargets.h"

namespace peer {

namespace {

// A monitor only reads: every method but GET is refused.
std::optional<web::HttpResponse> OnlyGet(const web::HttpRequest& request) {
    // Returning nothing lets the request on to the routes; any other method is answered here with
    // 405.
    if (request.method == "GET") return std::nullopt;
    web::HttpResponse refused =
        web::TextResponse(405, "only GET is served here");
    // A 405 answer names the methods that are allowed, which here is only GET.
    refused.headers.emplace_back("Allow", "GET");
    return refused;
}

web::HttpResponse Body(const std::string& contentType, std::string body) {
    web::HttpResponse response;
    response.contentType = contentType;
    response.body = std::move(body);
    return response;
}

}  // namespace

bool MetricsListener::Start(const web::ListenAddress& address,
                            std::string& error) {
    server_.Guard(OnlyGet);
    // Each route takes Latest() once and holds that snapshot until the body is rendered, so a
    // Publish meanwhile swaps latest_ without changing an answer in progress.
    server_.Route("/metrics", [this](const web::HttpRequest&) {
        return Body(MetricsContentType, MetricsText(*Latest(), NAMER_VERSION));
    });
    server_.Route("/targets", [this](const web::HttpRequest&) {
        return Body("application/json", ServiceTargetsJson(*Latest()));
    });
    // Any other path gets a short text naming the two endpoints.
    server_.Route("/", [](const web::HttpRequest&) {
        return web::TextResponse(
            200,
            "namer watch: /metrics (Prometheus), /targets (HTTP service "
            "discovery)");
    });
    web::HttpServerOptions options;
    options.address = address.AddressText();
    options.port = address.port;
    options.maxBody = 4096;  // nothing is read from a body
    options.threads = 4;
    // On failure `error` holds the server's reason and address_ stays empty.
    if (!server_.Start(options, error)) return false;
    // With port 0 the system picks the port, so the bound port is read back after Start and put
    // into the text Where returns.
    web::ListenAddress bound = address;
    bound.port = server_.Port();
    address_ = bound.Text();
    return true;
}

std::string MetricsListener::Where() const { return address_; }

void MetricsListener::Publish(const PresenceFollower& follower) {
    // The snapshot is built before the lock is taken, so the server threads only wait for the
    // pointer swap and never for TakeSnapshot; both clocks are read at the same moment.
    auto snapshot = std::make_shared<const PresenceSnapshot>(
        TakeSnapshot(follower, Clock::now(), std::chrono::system_clock::now()));
    const std::lock_guard<std::mutex> lock(mutex_);
    latest_ = std::move(snapshot);
}

// Copies the pointer under the lock; latest_ starts as an empty snapshot and each Publish stores a
// fresh one, so the routes never dereference null.
std::shared_ptr<const PresenceSnapshot> MetricsListener::Latest() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return latest_;
}

}  // namespace peer
