// MetricsListener: the HTTP side of `namer watch --listen`: /metrics for
// Prometheus (output/MetricsText.h) and /targets for its HTTP service
// discovery (output/ServiceTargets.h), read-only, GET only (anything else
// is 405).  The presence loop publishes a snapshot after each step; the
// server's threads write their answers from the latest one, so a request
// never waits for the loop nor the loop for a request.
#ifndef TOOLS_NAMER_CLI_METRICSLISTENER_H
#define TOOLS_NAMER_CLI_METRICSLISTENER_H

#include <memory>
#include <mutex>
#include <string>

#include "tools/namer/output/PresenceSnapshot.h"
#include "tools/namer/web/HttpServer.h"
#include "tools/namer/web/ListenAddress.h"

namespace peer {

// The port of --listen when it names none.
constexpr uint16_t DefaultMetricsPort = 9469;

class MetricsListener {
public:
    // Listens on `address`; false, with the reason in `error`, when it
    // cannot be bound.
    bool Start(const web::ListenAddress& address, std::string& error);
    // Where it listens ("127.0.0.1:9469"; the chosen port for port 0).
    std::string Where() const;
    // Takes the follower's table and counters as they stand now.
    void Publish(const PresenceFollower& follower);

private:
    std::shared_ptr<const PresenceSnapshot> Latest() const;

    web::HttpServer server_;
    std::string address_;
    mutable std::mutex mutex_;
    std::shared_ptr<const PresenceSnapshot> latest_ =
        std::make_shared<PresenceSnapshot>();
};

}  // namespace peer

#endif
