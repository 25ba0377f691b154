// CredentialBackoff: the failure count and the pause it sets.
#include "tools/namerd/CredentialBackoff.h"

#include <algorithm>

namespace namerd {

using std::chrono::milliseconds;

CredentialBackoff::CredentialBackoff(SteadyNow now) : now_(std::move(now)) {}

milliseconds CredentialBackoff::PauseLeft() {
    std::lock_guard<std::mutex> hold(lock_);
    const SteadyTime now = now_();
    // Rounding up means a pause with 0.2 ms left reports 1 ms, never 0 while it lasts.
    return now < pauseEnd_ ? std::chrono::ceil<milliseconds>(pauseEnd_ - now)
                           : milliseconds(0);
}

milliseconds CredentialBackoff::Record(bool accepted) {
    std::lock_guard<std::mutex> hold(lock_);
    const SteadyTime now = now_();
    if (accepted) {
        failures_ = 0;
        return milliseconds(0);
    }
    // A count left stale for the forget period starts again from zero before this failure is
    // added.
    if (now - lastFailure_ >= FailuresForgottenAfter) failures_ = 0;
    ++failures_;
    lastFailure_ = now;
    // Failures 1 and 2 give no pause. The third gives 1000 ms, the fourth 2000 ms, then 4000, 8000
    // and 16000 ms. The eighth would be 32000 ms and is capped at 30000 ms.
    if (failures_ <= FailuresBeforePause) return milliseconds(0);
    // Doubling stops well before the shift could overflow.
    const int doublings = std::min(failures_ - FailuresBeforePause - 1, 16);
    const milliseconds pause =
        std::min(FirstPause * (1 << doublings), LongestPause);
    pauseEnd_ = now + pause;
    return pause;
}

}  // namespace namerd
