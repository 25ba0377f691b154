// CredentialChecker: users-file lookup, hash check and the log line.
#include "tools/namerd/CredentialChecker.h"

#include "tools/namerd/Log.h"
#include "tools/namerd/PasswordHash.h"

namespace namerd {

CredentialChecker::CredentialChecker(UserHashes users)
    : users_(std::move(users)), decoyHash_(MakePasswordHash("decoy").value_or("")) {}

int32_t CredentialChecker::Check(const std::string& user, const char* password) const {
    const auto found = users_.find(user);
    if (found == users_.end()) {
        PasswordMatches(password, decoyHash_);
        LogLine("credentials of user " + Quoted(user) + ": refused (unknown user), status " +
                std::to_string(kCredentialsRefused));
        return kCredentialsRefused;
    }
    if (!PasswordMatches(password, found->second)) {
        LogLine("credentials of user " + Quoted(user) + ": refused (wrong password), status " +
                std::to_string(kCredentialsRefused));
        return kCredentialsRefused;
    }
    LogLine("credentials of user " + Quoted(user) + ": accepted");
    return 0;
}

}  // namespace namerd
