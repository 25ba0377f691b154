// ServeGuard: what every request to `namer serve` must show before it is
// served, in this order:
//
//   Host     names the address and port listened on (or localhost and the
//            port, when listening on loopback); anything else is another
//            name pointing here (DNS rebinding): 421
//   token    when listening on an address other than loopback: the access
//            token printed with the URL, as ?token= or through a session
//            that a request with the token opened: else 403
//   writes   a request that is not GET or HEAD: the session cookie, its
//            CSRF token in X-CSRF-Token, and an Origin of exactly
//            http://<Host>: else 403
#ifndef TOOLS_NAMER_WEB_SERVEGUARD_H
#define TOOLS_NAMER_WEB_SERVEGUARD_H

#include <cstdint>
#include <optional>
#include <string>

#include "tools/namer/web/HttpServer.h"
#include "tools/namer/web/ServeSessions.h"

namespace web {

struct ServeAccess {
    std::string address;  // as listened on, "127.0.0.1"
    uint16_t port = 0;    // the port listened on
    bool loopback = true;
    // Required of every request when not on loopback.
    std::optional<std::string> token;

    // The cookie that holds the session: named after the port, so that two
    // servers on one host keep theirs apart.
    std::string CookieName() const;
};

// The session the request's cookie names, when the store knows it.
std::optional<std::string> SessionOf(const HttpRequest& request,
                                     const ServeAccess& access,
                                     const ServeSessions& sessions);

// The refusal of a request that may not be served, or nothing.
std::optional<HttpResponse> GuardRequest(const HttpRequest& request,
                                         const ServeAccess& access,
                                         const ServeSessions& sessions);

// The value of `name` in a query string ("a=1&token=x"), or "".
std::string QueryValue(const std::string& query, const std::string& name);

}  // namespace web

#endif
