// CredentialChecker: the answer to a peer's credentials, from the users
// file.  Logs the user and the outcome, never the password.
#ifndef NAMERD_CREDENTIALCHECKER_H
#define NAMERD_CREDENTIALCHECKER_H

#include <cstdint>
#include <string>

#include "tools/namerd/UsersFile.h"

namespace namerd {

// The status a peer receives for refused credentials.  The library's own
// statuses are 0 and 2 to 9, so 10 tells a refusal by this host apart from
// all of them.  An unknown user and a wrong password get the same status.
constexpr int32_t kCredentialsRefused = 10;

// A hash that an unknown user's password is checked against, so that the
// answer takes as long as for a known user and its time does not tell
// which user names exist: made with the salt and settings of an entry
// whose method and cost most entries share (the first such in name
// order), or with libcrypt's default method when there is no entry.  Costs
// one hash computation of that method.
std::string MakeDecoyHash(const UserHashes& users);

class CredentialChecker {
public:
    // Makes the decoy hash (see MakeDecoyHash).
    explicit CredentialChecker(UserHashes users);

    // 0 when `password` matches the hash of `user`, else
    // kCredentialsRefused.  Thread-safe: reads only what the constructor
    // made.  Cost: one hash computation (see PasswordHash.h).
    int32_t Check(const std::string& user, const char* password) const;

private:
    UserHashes users_;
    std::string decoyHash_;
};

}  // namespace namerd

#endif
