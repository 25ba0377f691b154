// CredentialBackoff: pauses credential checks after failed ones, so that
// guessing passwords is slow and a flood of guesses costs no hashing.
//
// Counts failed checks in a row.  The third failure starts a pause of 1 s;
// each further one doubles it, up to 30 s.  A check asked for during a
// pause is not made.  An accepted check ends the count, and so do 15
// minutes without a failure.  A guesser therefore gets about two tries a
// minute; the administrator who mistyped twice waits nothing, three times
// one second.
//
// The pause is one for all peers: the library does not tell the host where
// credentials came from, so a guesser also delays the administrator.
#ifndef NAMERD_CREDENTIALBACKOFF_H
#define NAMERD_CREDENTIALBACKOFF_H

#include <chrono>
#include <mutex>

#include "tools/namerd/SteadyNow.h"

namespace namerd {

constexpr int FailuresBeforePause = 2;
constexpr std::chrono::milliseconds FirstPause{1000};
constexpr std::chrono::milliseconds LongestPause{30000};
constexpr std::chrono::minutes FailuresForgottenAfter{15};

class CredentialBackoff {
public:
    explicit CredentialBackoff(SteadyNow now = std::chrono::steady_clock::now);

    // Zero when a check may be made now, else how long the pause lasts.
    std::chrono::milliseconds PauseLeft();

    // Records the outcome of a check that was made; the pause that begins
    // now (zero for none).
    std::chrono::milliseconds Record(bool accepted);

private:
    SteadyNow now_;
    std::mutex lock_;
    int failures_ = 0;
    SteadyTime lastFailure_{};
    SteadyTime pauseEnd_{};
};

}  // namespace namerd

#endif
