// CredentialAdmission: the failure count, the windows and the random draw.
#include "tools/namerd/CredentialAdmission.h"

#include <algorithm>
#include <utility>

namespace namerd {

CredentialAdmission::CredentialAdmission(SteadyNow now, std::uint_fast32_t seed)
    : now_(std::move(now)), random_(seed) {}

bool CredentialAdmission::Admit() {
    // The whole decision runs under the lock because CredentialChecker::Check may be called from
    // several threads.
    std::lock_guard<std::mutex> hold(lock_);
    const SteadyTime now = now_();
    // At the first call windowStart_ is the epoch, so a window opens. For example, if the last
    // window began at 0 s with 5 requests, a request at 1.5 s carries 5 forward, but one at 2.3 s
    // carries 0.
    if (now - windowStart_ >= AdmissionWindow) {
        // A window with no request at all in between counts as empty.
        askedInWindowBefore_ =
            now - windowStart_ < 2 * AdmissionWindow ? askedInWindow_ : 0;
        windowStart_ = now;
        askedInWindow_ = 0;
        madeInWindow_ = 0;
    }
    ++askedInWindow_;
    // Failures older than a minute no longer count.
    if (now - lastFailure_ >= FailuresForgottenAfter) failuresInARow_ = 0;
    bool admit = failuresInARow_ < FailuresBeforeLimit;
    if (!admit && madeInWindow_ < MostChecksPerWindow) {
        // n is at least 1, because this request was just counted. With 4 requests in the window
        // before and 2 so far in this one, n is 4 and the chance is 1/4.
        const uint64_t n = std::max(askedInWindow_, askedInWindowBefore_);
        admit = std::uniform_int_distribution<uint64_t>(1, n)(random_) == 1;
    }
    if (admit)
        ++madeInWindow_;
    else
        ++refused_;
    return admit;
}

void CredentialAdmission::Record(bool accepted) {
    std::lock_guard<std::mutex> hold(lock_);
    if (accepted) {
        failuresInARow_ = 0;
        return;
    }
    ++failuresInARow_;
    lastFailure_ = now_();
}

uint64_t CredentialAdmission::TakeRefused() {
    std::lock_guard<std::mutex> hold(lock_);
    return std::exchange(refused_, 0);
}

}  // namespace namerd
