// ServeApi: the routes of `namer serve`: the page's files at / and
// /<file>, the JSON API under /api/ (one table of handlers by method and
// path; see the README for each), the event stream /api/events, and the
// guard of ServeGuard.h in front of them all.
#ifndef TOOLS_NAMER_WEB_SERVEAPI_H
#define TOOLS_NAMER_WEB_SERVEAPI_H

#include <vector>

#include "tools/namer/peer/LocalInterface.h"
#include "tools/namer/web/HttpServer.h"
#include "tools/namer/web/PresenceFeed.h"
#include "tools/namer/web/ServeActions.h"
#include "tools/namer/web/ServeGuard.h"
#include "tools/namer/web/ServeJobs.h"
#include "tools/namer/web/ServeSessions.h"

namespace web {

// What the routes share; owned by the caller, alive while the server runs.
// `access` may be completed after the routes are set (the port is known
// once the server listens), before requests are expected.
struct ServeContext {
    ServeAccess access;
    ServeSessions sessions;
    std::vector<peer::LocalInterface> interfaces;
    ActionSetup actions;
    PresenceFeed* feed = nullptr;
    ServeJobs* jobs = nullptr;
};

// How often the stream sends the table while it has rows (their ages move
// on), and a comment line when nothing else went out.
constexpr auto SnapshotEvery = std::chrono::seconds(5);
constexpr auto KeepAliveEvery = std::chrono::seconds(15);

void RouteServe(HttpServer& server, ServeContext& context);

}  // namespace web

#endif
