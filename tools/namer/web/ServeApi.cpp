// ServeApi: the page, the API's table of handlers, the event stream.
#include "tools/namer/web/ServeApi.h"

#include <map>

#include "tools/namer/output/DeviceRecord.h"
#include "tools/namer/peer/AddressText.h"
#include "tools/namer/web/PageFiles.h"

namespace web {

namespace {

using ApiHandler =
    std::function<HttpResponse(const HttpRequest&, ServeContext&)>;

// Serves the namer web page and its JSON API over the HttpServer that RouteServe sets up. A guard
// checks each request first. Page files are served from embedded bytes and open a session cookie.
// Paths under /api/ go through Api, which looks them up in one static table keyed by method and
// path. Handlers read the shared ServeContext, which must outlive the server because the routes
// hold it by reference. BodyOf and the action parsers throw bad input as BadRequest, which Api
// turns into a 400, while /api/events streams the device table and feed events through Events
// until the stream stops or a write fails.
HttpResponse JsonResponse(int status, const nlohmann::json& body) {
    HttpResponse response;
    response.status = status;
    response.contentType = "application/json";
    response.body = peer::JsonText(body) + "\n";
    return response;
}

HttpResponse ErrorResponse(int status, const std::string& text) {
    return JsonResponse(status, {{"error", text}});
}

// The request's session, opened (with its cookie set on `response`) when
// it has none: the guard let it through, so it may hold one.
std::string SessionFor(const HttpRequest& request, ServeContext& context,
                       HttpResponse& response) {
    // A cookie only counts while the store still knows its session; an evicted or unknown
    // identifier falls through, and a fresh session replaces it.
    if (std::optional<std::string> id =
            SessionOf(request, context.access, context.sessions))
        return *id;
    const std::string id = context.sessions.Open();
    // The cookie name carries the port (see CookieName), and HttpOnly keeps the identifier from
    // the page's scripts, which read only the CSRF token from /api/session.
    response.headers.emplace_back("Set-Cookie",
                                  context.access.CookieName() + "=" + id +
                                      "; Path=/; HttpOnly; SameSite=Strict");
    return id;
}

nlohmann::json InterfacesJson(const std::vector<peer::LocalInterface>& list) {
    nlohmann::json interfaces = nlohmann::json::array();
    for (const peer::LocalInterface& local : list)
        for (const peer::Subnet& subnet : local.subnets) {
            int prefix = 0;
            for (uint32_t mask = subnet.netmask; mask & 0x80000000u; mask <<= 1)
                ++prefix;
            // One entry per subnet, so an interface with two addresses appears twice under its
            // name.
            interfaces.push_back({{"name", local.name},
                                  {"address", peer::FormatIpv4(subnet.address)},
                                  {"prefix", prefix}});
        }
    return interfaces;
}

HttpResponse Session(const HttpRequest& request, ServeContext& context) {
    HttpResponse response;
    // The Set-Cookie header lands on `response`, which is why the JSON is built separately and
    // only its content type and body are copied over instead of returning it whole.
    const std::string id = SessionFor(request, context, response);
    const HttpResponse body = JsonResponse(
        200, {{"version", 2},
              {"csrf", *context.sessions.Csrf(id)},
              {"interfaces", InterfacesJson(context.interfaces)},
              {"listen", context.access.address + ":" +
                             std::to_string(context.access.port)}});
    response.contentType = body.contentType;
    response.body = body.body;
    return response;
}

// The body as a JSON object, or BadRequest.
nlohmann::json BodyOf(const HttpRequest& request) {
    // A substring match, so a parameter such as "; charset=utf-8" after the type is accepted.
    if (request.Header("content-type").find("application/json") ==
        std::string::npos)
        throw BadRequest{"send the body as application/json"};
    // With exceptions off, malformed JSON parses to a discarded value, which is not an object and
    // so gets the same BadRequest as valid JSON such as an array.
    nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
    if (!body.is_object()) throw BadRequest{"the body is not a JSON object"};
    return body;
}

// A POST handler of a JSON body.
ApiHandler Action(
    std::function<nlohmann::json(const nlohmann::json&, ServeContext&)> run) {
    // Parsing happens inside the returned handler, so a BadRequest from BodyOf or from `run`
    // escapes to Api, which answers 400.
    return [run](const HttpRequest& request, ServeContext& context) {
        return JsonResponse(200, run(BodyOf(request), context));
    };
}

HttpResponse Apply(const HttpRequest& request, ServeContext& context) {
    const peer::ApplyRequest apply =
        ApplyRequestOf(BodyOf(request), context.actions);
    // A dry run is answered synchronously with the planned rows; only a real run becomes a job.
    if (apply.dryRun) return JsonResponse(200, DryRun(apply, context.actions));
    const std::optional<std::string> job = context.jobs->Start(apply);
    // Start refuses while an earlier job is unfinished, hence the conflict status.
    if (!job) return ErrorResponse(409, "an apply job is still running");
    // 202 because the job goes on running on its own thread; the page follows it through apply
    // events and GET /api/apply/<id>.
    return JsonResponse(202, {{"job", *job}});
}

// GET /api/apply/<id> and /api/apply/<id>.csv.
HttpResponse ApplyJob(const HttpRequest& request, ServeContext& context) {
    static const std::string Prefix = "/api/apply/", Csv = ".csv";
    // Api routes here only for paths starting with the prefix, so substr stays in range;
    // "/api/apply/" itself gives an empty id, which no job has.
    std::string id = request.path.substr(Prefix.size());
    // The suffix must follow at least one character: "/api/apply/7f3a.csv" yields id "7f3a" and
    // CSV, while "/api/apply/.csv" is looked up as the job ".csv" in JSON.
    const bool csv = id.size() > Csv.size() &&
                     id.compare(id.size() - Csv.size(), Csv.size(), Csv) == 0;
    if (csv) id.resize(id.size() - Csv.size());
    if (!csv) {
        const std::optional<nlohmann::json> rows = context.jobs->Rows(id);
        return rows ? JsonResponse(200, *rows)
                    : ErrorResponse(404, "no such job");
    }
    const std::optional<std::string> text = context.jobs->Csv(id);
    if (!text) return ErrorResponse(404, "no such job");
    HttpResponse response;
    response.contentType = "text/csv; charset=utf-8";
    response.body = *text;
    // Content-Disposition makes the browser save the CSV as a file named after the job instead of
    // showing it.
    response.headers.emplace_back(
        "Content-Disposition", "attachment; filename=\"apply-" + id + ".csv\"");
    return response;
}

// The API: method and path to handler.
const std::map<std::pair<std::string, std::string>, ApiHandler>& ApiTable() {
    // Built once, on first use. The single "/api/apply/" key stands for every job path, because
    // Api rewrites those paths to it before the lookup.
    static const std::map<std::pair<std::string, std::string>, ApiHandler>
        table = {
            {{"GET", "/api/session"}, Session},
            {{"GET", "/api/devices"},
             [](const HttpRequest&, ServeContext& context) {
                 return JsonResponse(200, context.feed->Devices());
             }},
            {{"POST", "/api/ping"},
             Action([](const nlohmann::json& body, ServeContext& context) {
                 return PingAction(body, context.actions);
             })},
            {{"POST", "/api/get"},
             Action([](const nlohmann::json& body, ServeContext& context) {
                 return GetAction(body, context.actions);
             })},
            {{"POST", "/api/set-ip/check"},
             Action([](const nlohmann::json& body, ServeContext& context) {
                 return SetIpAction(body, context.actions, false);
             })},
            {{"POST", "/api/set-ip"},
             Action([](const nlohmann::json& body, ServeContext& context) {
                 return SetIpAction(body, context.actions, true);
             })},
            {{"POST", "/api/query"},
             [](const HttpRequest&, ServeContext& context) {
                 context.feed->QueryNow();
                 return JsonResponse(200, {{"ok", true}});
             }},
            {{"POST", "/api/apply/plan"}, Apply},
            {{"GET", "/api/apply/"}, ApplyJob},
        };
    return table;
}

HttpResponse Api(const HttpRequest& request, ServeContext& context) {
    const auto& table = ApiTable();
    std::string path = request.path;
    // Job paths carry an identifier, so they are folded into one table key; /api/apply/plan keeps
    // its own entry.
    if (path.rfind("/api/apply/", 0) == 0 && path != "/api/apply/plan")
        path = "/api/apply/";
    const auto found = table.find({request.method, path});
    if (found == table.end()) {
        // A path known under another method gets 405 rather than 404, e.g. GET /api/ping.
        for (const auto& entry : table)
            if (entry.first.second == path)
                return ErrorResponse(405, "method not allowed");
        return ErrorResponse(404, "no such API");
    }
    try {
        // Only BadRequest is turned into a response here; any other exception leaves this
        // function.
        return found->second(request, context);
    } catch (const BadRequest& bad) {
        return ErrorResponse(400, bad.what);
    }
}

HttpResponse ServePageFile(const PageFile& file, const HttpRequest& request,
                           ServeContext& context) {
    HttpResponse response;
    response.contentType = ContentTypeOf(file.name);
    // The embedded bytes are copied with their exact size, so NUL bytes inside binary files
    // survive.
    response.body.assign(reinterpret_cast<const char*>(file.bytes), file.size);
    // Loading any page file opens a session when there is none, so the cookie exists before the
    // page's first POST, which the guard refuses without a session.
    SessionFor(request, context, response);
    // Only same-origin resources plus data: images are allowed, and frame-ancestors 'none' forbids
    // embedding the page in a frame.
    response.headers.emplace_back(
        "Content-Security-Policy",
        "default-src 'self'; img-src 'self' data:; frame-ancestors 'none'");
    response.headers.emplace_back("Referrer-Policy", "no-referrer");
    return response;
}

std::string EventText(const std::string& name, const std::string& data) {
    // Server-sent event framing: one event line, one data line, and a blank line that ends the
    // event.
    return "event: " + name + "\ndata: " + data + "\n\n";
}

// The stream of one page: the table at once and every SnapshotEvery while
// it has rows or changed, the events as they come, keep-alive comments.
void Events(ServeContext& context, HttpStream& stream) {
    PresenceFeed& feed = *context.feed;
    // The first snapshot covers everything the feed held up to now, so reading starts after the
    // latest sequence.
    uint64_t last = feed.Latest();
    const auto snapshot = [&] {
        return stream.Write(
            EventText("snapshot", peer::JsonText(feed.Devices())));
    };
    // A failed write means the client went away; returning ends the stream.
    if (!snapshot()) return;
    Clock::time_point nextSnapshot = Clock::now() + SnapshotEvery;
    Clock::time_point nextKeepAlive = Clock::now() + KeepAliveEvery;
    bool changed = false;
    while (!stream.Stopping()) {
        bool lost = false;
        const std::vector<FeedEvent> events =
            feed.Since(last, Clock::now() + std::chrono::seconds(1), lost);
        const Clock::time_point now = Clock::now();
        // When the feed can no longer supply everything after `last`, a full snapshot stands in
        // for the missed events and reading resumes from the newest sequence.
        if (lost) {
            last = feed.Latest();
            if (!snapshot()) return;
            continue;
        }
        for (const FeedEvent& event : events) {
            if (!stream.Write(EventText(event.name, event.data))) return;
            last = event.sequence;
            // Only "update" events mark the table as changed; that decides whether the next
            // periodic snapshot is sent while the table is empty.
            changed = changed || event.name == "update";
            // Any event written counts as traffic, so the keep-alive is pushed back.
            nextKeepAlive = now + KeepAliveEvery;
        }
        if (now >= nextSnapshot) {
            // Snapshots repeat while the table has rows, so their ages keep moving. An empty table
            // is sent again only after an update, e.g. once the last device has gone.
            if ((changed || feed.Devices()["count"] != 0) && !snapshot())
                return;
            changed = false;
            nextSnapshot = now + SnapshotEvery;
            nextKeepAlive = now + KeepAliveEvery;
        }
        if (now >= nextKeepAlive) {
            // A line starting with a colon is an SSE comment that browsers ignore; it keeps idle
            // connections from timing out.
            if (!stream.Write(": keep-alive\n\n")) return;
            nextKeepAlive = now + KeepAliveEvery;
        }
    }
}

}  // namespace

void RouteServe(HttpServer& server, ServeContext& context) {
    // GuardRequest returns the refusal to send, or nothing to let the request through to its
    // route.
    server.Guard([&context](const HttpRequest& request) {
        return GuardRequest(request, context.access, context.sessions);
    });
    for (const web::PageFile& file : PageFiles()) {
        const std::string name = file.name;
        // `file` is captured by value and `context` by reference, so the context must stay alive
        // as long as the server.
        const auto serve = [&context, file](const HttpRequest& request) {
            return ServePageFile(file, request, context);
        };
        server.Route("/" + name, serve);
        // index.html also answers at the root, so the bare URL, with its ?token=, opens the page.
        if (name == "index.html") server.Route("/", serve);
    }
    server.Route("/api/*", [&context](const HttpRequest& request) {
        return Api(request, context);
    });
    server.RouteStream("/api/events", "text/event-stream",
                       [&context](const HttpRequest&, HttpStream& stream) {
                           Events(context, stream);
                       });
}

}  // namespace web
