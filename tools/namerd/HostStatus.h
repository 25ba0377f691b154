// HostStatus: the statuses namerd answers of its own.  The library's own
// statuses are 0 and 2 to 9, so these tell namerd's refusals apart from all
// of them.  A hook's exit status is passed on as it is, so hooks should not
// exit with these values.
#ifndef NAMERD_HOSTSTATUS_H
#define NAMERD_HOSTSTATUS_H

#include <cstdint>

namespace namerd {

// Refused credentials: an unknown user and a wrong password alike.
constexpr int32_t CredentialsRefused = 10;

// Not done now, try later: a hook is running or ran too recently, or a
// credential check was not drawn while failed ones are recent.
constexpr int32_t Busy = 11;

// A name or settings text from a peer that namerd does not hand to a hook.
constexpr int32_t TextRefused = 12;

}  // namespace namerd

#endif
