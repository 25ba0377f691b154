// ServeSessions: the browser sessions of `namer serve`.  A session is a
// random identifier the browser keeps in an HttpOnly, SameSite=Strict
// cookie, and the CSRF token the page reads from /api/session and sends
// back in X-CSRF-Token with every request that changes something.  Held
// in memory only; the oldest session makes way when too many are open.
#ifndef TOOLS_NAMER_WEB_SERVESESSIONS_H
#define TOOLS_NAMER_WEB_SERVESESSIONS_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace web {

// 32 hexadecimal digits from the system's random source.
std::string RandomToken();

// Whether two secrets are equal, in a time that does not depend on where
// they differ.
bool SameSecret(const std::string& a, const std::string& b);

class ServeSessions {
public:
    static constexpr size_t MaxSessions = 256;

    // A new session; its identifier.
    std::string Open();
    // The CSRF token of session `id`, or nothing for an unknown one.
    std::optional<std::string> Csrf(const std::string& id) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> csrf_;  // by session identifier
    std::deque<std::string> order_;            // oldest first
};

}  // namespace web

#endif
