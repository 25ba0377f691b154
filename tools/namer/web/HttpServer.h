// HttpServer: the embedded HTTP server of the front ends that answer a
// browser or a monitoring system (the metrics endpoint of `namer watch`,
// the page of `namer serve`).  A thin layer over civetweb, the only file
// that calls it: routes by path, a guard that sees every request first,
// bounded request bodies, and streamed responses for server-sent events.
//
// Nothing is served from the file system: a path without a route is 404.
// Handlers run on the server's worker threads, several at once; what they
// share with the rest of the program is theirs to lock.
#ifndef TOOLS_NAMER_WEB_HTTPSERVER_H
#define TOOLS_NAMER_WEB_HTTPSERVER_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct mg_context;
struct mg_connection;

namespace web {

struct HttpRequest {
    std::string method;                          // "GET", "POST", ...
    std::string path;                            // decoded, without the query
    std::string query;                           // as sent, without the '?'
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;    // at most the server's MaxBody bytes
    std::string remote;  // the client's address

    // The header's value, or "" when the request has none.
    std::string Header(const std::string& lowerCaseName) const;
};

struct HttpResponse {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // extra ones
};

// A plain-text response of `status` carrying `text` and a newline.
HttpResponse TextResponse(int status, const std::string& text);

// A response written bit by bit, after its headers (server-sent events).
class HttpStream {
public:
    virtual ~HttpStream() = default;
    // False once the client has gone: the handler returns then.
    virtual bool Write(const std::string& bytes) = 0;
    // True once the server is stopping: the handler returns then too.
    virtual bool Stopping() const = 0;
};

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;
using HttpStreamHandler = std::function<void(const HttpRequest&, HttpStream&)>;
// Sees every request before its handler; a response it returns is sent
// instead (a refused Host, a missing token).
using HttpGuard =
    std::function<std::optional<HttpResponse>(const HttpRequest&)>;

struct HttpServerOptions {
    std::string address = "127.0.0.1";  // IPv4, numeric
    uint16_t port = 0;                  // 0: a free one
    size_t maxBody = 1 << 20;           // larger bodies get 413
    // Worker threads: requests served at once, open event streams included.
    int threads = 16;
};

class HttpServer {
public:
    HttpServer() = default;
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;
    ~HttpServer() { Stop(); }

    // Routes, set before Start.  "/api/*" takes every path below /api/;
    // any other path must match exactly.  The longest match wins.
    void Route(const std::string& path, HttpHandler handler);
    // `contentType` is sent with status 200 before the handler runs.
    void RouteStream(const std::string& path, const std::string& contentType,
                     HttpStreamHandler handler);
    void Guard(HttpGuard guard) { guard_ = std::move(guard); }

    // Listens.  False, with the reason in `error`, when the address cannot
    // be bound (taken, not an address of this host).
    bool Start(const HttpServerOptions& options, std::string& error);
    // The port listened on (the free one chosen for port 0).
    uint16_t Port() const { return port_; }
    // Ends every stream and waits for the handlers running.  Idempotent.
    void Stop();

private:
    struct Entry {
        HttpHandler handler;
        HttpStreamHandler stream;
        std::string streamType;
    };

    static int Serve(mg_connection* connection, void* self);
    int Serve(mg_connection* connection);
    const Entry* Find(const std::string& path) const;

    std::map<std::string, Entry> routes_;
    HttpGuard guard_;
    size_t maxBody_ = 0;
    uint16_t port_ = 0;
    mg_context* context_ = nullptr;
    std::atomic<bool> stopping_{false};
};

}  // namespace web

#endif
