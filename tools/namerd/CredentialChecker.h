// CredentialChecker: the answer to a peer's credentials, from the users
// file, with a pause after failed checks (CredentialBackoff).  Logs the
// user and the outcome, never the password.
#ifndef NAMERD_CREDENTIALCHECKER_H
#define NAMERD_CREDENTIALCHECKER_H

#include <cstdint>
#include <string>

#include "tools/namerd/CredentialBackoff.h"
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
    // Makes the decoy hash (see MakeDecoyHash).  `now` is the backoff's
    // clock.
    explicit CredentialChecker(UserHashes users,
                               SteadyNow now = std::chrono::steady_clock::now);

    // 0 when `password` matches the hash of `user`, else
    // CredentialsRefused; Busy without a check while checks pause after
    // failed ones.  Thread-safe.  Cost: one hash computation (see
    // PasswordHash.h), none during a pause.
    int32_t Check(const std::string& user, const char* password);

private:
    const UserHashes users_;
    const std::string decoyHash_;
    CredentialBackoff backoff_;
};

}  // namespace namerd

#endif
