// CredentialAdmission: which credential checks namerd makes while failed
// ones are recent, so that guessing is slow, a flood of guesses costs
// little hashing, and a guesser cannot keep the administrator out.
//
// Every check is made until three have failed in a row, so that an
// administrator who mistypes twice waits for nothing.  From then on, until
// a check is accepted or a minute passes without a failure, checks are
// admitted at random: time runs in windows of one second,
// and each check asked for in a window is made with probability 1/n, where
// n is the larger of the number asked for in the window before and the
// number asked for so far in this one; at most two are made in a window.
// The rest are answered "busy" without hashing.  So about one check a
// second is made however many arrive, at most two, and each request has
// the same chance as every other of its window: a guesser sending five a
// second and an administrator sending one share the checks one to five,
// and an administrator who retries once a second gets in within 30 s with
// a probability above 0.99.  A flood at rate R leaves each request a
// chance of about 1/R.  An accepted check ends the limit.
//
// A reservoir that keeps the best candidate of a window until its end is
// not possible: the library asks for each check while it handles the
// datagram and needs the answer then.
//
// The limit is one for all peers: the library does not tell the host
// where credentials came from.
#ifndef NAMERD_CREDENTIALADMISSION_H
#define NAMERD_CREDENTIALADMISSION_H

#include <chrono>
#include <cstdint>
#include <mutex>
#include <random>

#include "tools/namerd/SteadyNow.h"

namespace namerd {

constexpr std::chrono::milliseconds AdmissionWindow{1000};
constexpr int MostChecksPerWindow = 2;
constexpr int FailuresBeforeLimit = 3;
constexpr std::chrono::minutes FailuresForgottenAfter{1};

class CredentialAdmission {
public:
    explicit CredentialAdmission(
        SteadyNow now = std::chrono::steady_clock::now,
        std::uint_fast32_t seed = std::random_device{}());

    // Whether a check asked for now may be made.  A check that is made
    // must be followed by Record.
    bool Admit();

    // Records the outcome of a check that was made.
    void Record(bool accepted);

    // How many checks were not admitted since the last call.
    uint64_t TakeRefused();

private:
    SteadyNow now_;
    std::mt19937 random_;
    std::mutex lock_;
    int failuresInARow_ = 0;
    SteadyTime lastFailure_{};
    SteadyTime windowStart_{};
    uint64_t askedInWindow_ = 0;
    uint64_t askedInWindowBefore_ = 0;
    int madeInWindow_ = 0;
    uint64_t refused_ = 0;
};

}  // namespace namerd

#endif
