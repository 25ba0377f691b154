// HttpServer: civetweb behind routes, a guard and bounded bodies.
#include "tools/namer/web/HttpServer.h"

#include <civetweb.h>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace web {

namespace {

std::string Lower(std::string text) {
    // The cast to unsigned char keeps tolower defined for bytes above 127; header names are stored
    // this way so that lookups with lower-case names find them.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Headers every response carries: nothing is cached, sniffed or framed.
void SendCommonHeaders(mg_connection* connection) {
    mg_response_header_add(connection, "Cache-Control", "no-store", -1);
    mg_response_header_add(connection, "X-Content-Type-Options", "nosniff", -1);
    mg_response_header_add(connection, "X-Frame-Options", "DENY", -1);
}

void Send(mg_connection* connection, const HttpResponse& response) {
    // Content-Length comes from the body's size, and the handler's own headers follow the common
    // ones.
    mg_response_header_start(connection, response.status);
    mg_response_header_add(connection, "Content-Type",
                           response.contentType.c_str(), -1);
    mg_response_header_add(connection, "Content-Length",
                           std::to_string(response.body.size()).c_str(), -1);
    SendCommonHeaders(connection);
    for (const auto& header : response.headers)
        mg_response_header_add(connection, header.first.c_str(),
                               header.second.c_str(), -1);
    mg_response_header_send(connection);
    if (!response.body.empty())
        mg_write(connection, response.body.data(), response.body.size());
}

// Reads the body, at most `limit` bytes; false when it is longer.
bool ReadBody(mg_connection* connection, long long declared, size_t limit,
              std::string& body) {
    // A declared length over the limit is refused without reading; civetweb gives -1 when no
    // length was declared, so the count below still bounds such a body.
    if (declared > static_cast<long long>(limit)) return false;
    char buffer[8192];
    for (;;) {
        const int got = mg_read(connection, buffer, sizeof buffer);
        if (got <= 0) return true;
        // With limit 1000 and chunks of 800 and 300 bytes, the second makes 1100, and the request
        // is refused.
        if (body.size() + static_cast<size_t>(got) > limit) return false;
        body.append(buffer, static_cast<size_t>(got));
    }
}

// Writes fail once the server is stopping or a write comes up short, which tells a stream handler
// to end; it refers to the server's flag, so it cannot outlive the server.
class ConnectionStream : public HttpStream {
public:
    ConnectionStream(mg_connection* connection, const std::atomic<bool>& stop)
        : connection_(connection), stop_(stop) {}
    bool Write(const std::string& bytes) override {
        return !stop_ && mg_write(connection_, bytes.data(), bytes.size()) ==
                             static_cast<int>(bytes.size());
    }
    bool Stopping() const override { return stop_; }

private:
    mg_connection* connection_;
    const std::atomic<bool>& stop_;
};

}  // namespace

std::string HttpRequest::Header(const std::string& lowerCaseName) const {
    // A missing header and an empty one both give the empty string.
    const auto found = headers.find(lowerCaseName);
    return found == headers.end() ? std::string() : found->second;
}

HttpResponse TextResponse(int status, const std::string& text) {
    HttpResponse response;
    response.status = status;
    // The newline is added to every text body; the content type stays HttpResponse's default.
    response.body = text + "\n";
    return response;
}

void HttpServer::Route(const std::string& path, HttpHandler handler) {
    // Route and RouteStream fill the same entry for a path, and Serve prefers the stream when both
    // are set.
    routes_[path].handler = std::move(handler);
}

void HttpServer::RouteStream(const std::string& path,
                             const std::string& contentType,
                             HttpStreamHandler handler) {
    Entry& entry = routes_[path];
    entry.stream = std::move(handler);
    entry.streamType = contentType;
}

const HttpServer::Entry* HttpServer::Find(const std::string& path) const {
    const Entry* best = nullptr;
    size_t bestLength = 0;
    for (const auto& route : routes_) {
        std::string key = route.first;
        const bool wildcard =
            key.size() >= 2 && key.compare(key.size() - 2, 2, "/*") == 0;
        if (wildcard) key.pop_back();  // "/api/"
        const bool matches =
            wildcard ? path.compare(0, key.size(), key) == 0 : key == path;
        if (matches && key.size() >= bestLength) {
            best = &route.second;
            bestLength = key.size();
        }
    }
    return best;
}

bool HttpServer::Start(const HttpServerOptions& options, std::string& error) {
    static std::once_flag initialised;
    // The library is initialised once per process; starting another server does not do it again.
    std::call_once(initialised, [] { mg_init_library(0); });
    maxBody_ = options.maxBody;
    // stopping_ is cleared so that a server stopped before can be started again.
    stopping_ = false;
    const std::string listen =
        options.address + ":" + std::to_string(options.port);
    const std::string threads = std::to_string(std::max(1, options.threads));
    // Name and value pairs ended by a null pointer; there is always at least one worker thread and
    // a request timeout of 10 s.
    const char* settings[] = {"listening_ports",
                              listen.c_str(),
                              "num_threads",
                              threads.c_str(),
                              "request_timeout_ms",
                              "10000",
                              "enable_keep_alive",
                              "yes",
                              nullptr};
    mg_callbacks callbacks{};
    // civetweb's own log lines would go to stderr: the caller reports.
    callbacks.log_message = [](const mg_connection*, const char*) { return 1; };
    mg_init_data init{};
    init.callbacks = &callbacks;
    init.configuration_options = settings;
    char text[256] = "";
    unsigned code = 0;
    // mg_start2 writes its failure text into `text`; when it leaves it empty, "unknown error" is
    // reported.
    mg_error_data failure{&code, text, sizeof text};
    context_ = mg_start2(&init, &failure);
    if (!context_) {
        error = "cannot listen on " + listen + ": " +
                (text[0] ? std::string(text) : std::string("unknown error"));
        return false;
    }
    // One handler on "/" receives every URI, and Serve routes it with Find.
    mg_set_request_handler(context_, "/", &HttpServer::Serve, this);
    mg_server_port ports[4];
    const int count = mg_get_server_ports(context_, 4, ports);
    // The port actually bound is read back, which differs from options.port when that is 0 and the
    // system chooses one.
    port_ = count > 0 ? static_cast<uint16_t>(ports[0].port) : options.port;
    return true;
}

void HttpServer::Stop() {
    if (!context_) return;
    // The flag is set before mg_stop, so stream handlers see Stopping() and failing writes and can
    // return while the server shuts down.
    stopping_ = true;
    mg_stop(context_);
    context_ = nullptr;
}

int HttpServer::Serve(mg_connection* connection, void* self) {
    // civetweb calls this static function with the server given at registration, which passes the
    // request on to the member function.
    return static_cast<HttpServer*>(self)->Serve(connection);
}

int HttpServer::Serve(mg_connection* connection) {
    const mg_request_info* info = mg_get_request_info(connection);
    HttpRequest request;
    // Missing fields in the request information become empty strings.
    request.method = info->request_method ? info->request_method : "";
    request.path = info->local_uri ? info->local_uri : "";
    request.query = info->query_string ? info->query_string : "";
    request.remote = info->remote_addr;
    // A header repeated in the request keeps its last value.
    for (int i = 0; i < info->num_headers; ++i)
        request.headers[Lower(info->http_headers[i].name)] =
            info->http_headers[i].value ? info->http_headers[i].value : "";
    // The body is read before the guard and the routing, so an oversized body gets 413 on any
    // path, and the guard and handlers see the whole body.
    if (!ReadBody(connection, info->content_length, maxBody_, request.body)) {
        Send(connection, TextResponse(413, "request body too large"));
        return 413;
    }
    // A response from the guard is sent instead of routing; no response lets the request go on.
    if (guard_)
        if (std::optional<HttpResponse> refused = guard_(request)) {
            Send(connection, *refused);
            return refused->status;
        }
    const Entry* entry = Find(request.path);
    if (!entry) {
        Send(connection, TextResponse(404, "not found"));
        return 404;
    }
    if (entry->stream) {
        // The stream's headers go without Content-Length; the handler writes the body through the
        // stream until it returns.
        mg_response_header_start(connection, 200);
        mg_response_header_add(connection, "Content-Type",
                               entry->streamType.c_str(), -1);
        SendCommonHeaders(connection);
        mg_response_header_send(connection);
        ConnectionStream stream(connection, stopping_);
        entry->stream(request, stream);
        return 200;
    }
    // Every other entry has an ordinary handler, whose status is also returned to civetweb.
    const HttpResponse response = entry->handler(request);
    Send(connection, response);
    return response.status;
}

}  // namespace web
