// ServeGuard: Host, access token, and the session, CSRF token and Origin
// of requests that change something.
#include "tools/namer/web/ServeGuard.h"

namespace web {

namespace {

// The Host values that name this server.
bool OurHost(const std::string& host, const ServeAccess& access) {
    // Implements the checks described in ServeGuard.h in one function, GuardRequest, with helpers
    // that match the Host header and read a cookie and a query parameter. ServeApi also calls
    // SessionOf, to reuse or open a session. A session counts only while ServeSessions still holds
    // its CSRF token. Host names are compared as exact strings against the listened address and
    // port.
    const std::string port = ":" + std::to_string(access.port);
    if (host == access.address + port) return true;
    if (access.loopback && host == "localhost" + port) return true;
    // A browser leaves out the default port.
    return access.port == 80 &&
           (host == access.address || (access.loopback && host == "localhost"));
}

// The value of cookie `name` in a Cookie header, or "".
std::string CookieValue(const std::string& header, const std::string& name) {
    // Pairs are split at ';', skipping leading spaces and semicolons. For "a=1;
    // namer_session_8080=ab" and that cookie name, the second pair yields "ab"; the first matching
    // pair wins.
    size_t at = 0;
    while (at < header.size()) {
        while (at < header.size() && (header[at] == ' ' || header[at] == ';'))
            ++at;
        const size_t end = std::min(header.find(';', at), header.size());
        const std::string pair = header.substr(at, end - at);
        const size_t equals = pair.find('=');
        if (equals != std::string::npos && pair.substr(0, equals) == name)
            return pair.substr(equals + 1);
        at = end;
    }
    return "";
}

bool ReadOnly(const std::string& method) {
    return method == "GET" || method == "HEAD";
}

}  // namespace

std::string ServeAccess::CookieName() const {
    return "namer_session_" + std::to_string(port);
}

std::string QueryValue(const std::string& query, const std::string& name) {
    size_t at = 0;
    // The `<=` lets a trailing empty pair be examined, and end + 1 steps past each '&';
    // "a=1&token=x" with name "token" returns "x".
    while (at <= query.size()) {
        const size_t end = std::min(query.find('&', at), query.size());
        const std::string pair = query.substr(at, end - at);
        // Matching the name plus '=' keeps "tokenx=1" from matching "token".
        if (pair.compare(0, name.size() + 1, name + "=") == 0)
            return pair.substr(name.size() + 1);
        at = end + 1;
    }
    return "";
}

std::optional<std::string> SessionOf(const HttpRequest& request,
                                     const ServeAccess& access,
                                     const ServeSessions& sessions) {
    const std::string id =
        CookieValue(request.Header("cookie"), access.CookieName());
    // An empty cookie, or one naming an unknown or evicted session, counts as no session.
    if (id.empty() || !sessions.Csrf(id)) return std::nullopt;
    return id;
}

std::optional<HttpResponse> GuardRequest(const HttpRequest& request,
                                         const ServeAccess& access,
                                         const ServeSessions& sessions) {
    if (!OurHost(request.Header("host"), access))
        return TextResponse(421, "this server answers to " + access.address +
                                     ":" + std::to_string(access.port) +
                                     " only");
    const std::optional<std::string> session =
        SessionOf(request, access, sessions);
    // A live session stands in for the token, so once a tokened request has opened one, the page
    // works without ?token=.
    if (access.token && !session &&
        !SameSecret(QueryValue(request.query, "token"), *access.token))
        return TextResponse(403, "open the URL with its token");
    // Reads stop here; only requests that can change something must also carry the session, its
    // CSRF token and a matching Origin.
    if (ReadOnly(request.method)) return std::nullopt;
    if (!session) return TextResponse(403, "no session: load the page first");
    if (!SameSecret(request.Header("x-csrf-token"), *sessions.Csrf(*session)))
        return TextResponse(403, "missing or wrong X-CSRF-Token");
    if (request.Header("origin") != "http://" + request.Header("host"))
        return TextResponse(403, "request from another origin");
    return std::nullopt;
}

}  // namespace web
