// CredentialChecker: the answer to a peer's credentials, from the users
// file, with few checks made while failed ones are recent
// (CredentialAdmission).  Logs the user and the outcome, never the
// password.
#ifndef NAMERD_CREDENTIALCHECKER_H
#define NAMERD_CREDENTIALCHECKER_H

#include <cstdint>
#include <string>

#include "tools/namerd/CredentialAdmission.h"
#include "tools/namerd/HostStatus.h"
#include "tools/namerd/UsersFile.h"

namespace namerd {

// A hash that an unknown user's password is checked against, so that the
// answer takes as long as for a known user and its time does not tell
// which user names exist: made with the salt and settings of an entry
// whose method and cost most entries share (the first such in name
// order), or with libcrypt's default method when there is no entry.  Costs
// one hash computation of that method.
std::string MakeDecoyHash(const UserHashes& users);

class CredentialChecker {
public:
    // Makes the decoy hash (see MakeDecoyHash).  `now` and `seed` are the
    // admission's clock and random seed.
    explicit CredentialChecker(
        UserHashes users, SteadyNow now = std::chrono::steady_clock::now,
        std::uint_fast32_t seed = std::random_device{}());

    // 0 when `password` matches the hash of `user`, else
    // CredentialsRefused; Busy without a check when the admission refuses
    // one.  Thread-safe.  Cost: one hash computation (see PasswordHash.h)
    // when admitted, none otherwise.
    int32_t Check(const std::string& user, const char* password);

    // Logs how many checks were answered Busy since the last report, when
    // any were.
    void ReportRefused();

private:
    const UserHashes users_;
    const std::string decoyHash_;
    CredentialAdmission admission_;
};

}  // namespace namerd

#endif
