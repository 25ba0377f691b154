// CredentialChecker: users-file lookup, hash check and the log line.
#include "tools/namerd/CredentialChecker.h"

#include <map>

#include "tools/namerd/Log.h"
#include "tools/namerd/PasswordHash.h"

namespace namerd {

namespace {

// Never a password: it is hashed only to spend the time of a real check.
const char* const kDecoyPassword = "namerd decoy";

}  // namespace

std::string MakeDecoyHash(const UserHashes& users) {
    std::map<std::string, size_t> methodCounts;
    for (const auto& entry : users) ++methodCounts[MethodAndCost(entry.second)];
    const std::string* model = nullptr;
    size_t modelCount = 0;
    for (const auto& entry : users) {
        const size_t count = methodCounts[MethodAndCost(entry.second)];
        if (count > modelCount) {
            model = &entry.second;
            modelCount = count;
        }
    }
    const std::optional<std::string> decoy =
        model ? HashWithSetting(kDecoyPassword, *model) : MakePasswordHash(kDecoyPassword);
    return decoy.value_or("");
}

CredentialChecker::CredentialChecker(UserHashes users)
    : users_(std::move(users)), decoyHash_(MakeDecoyHash(users_)) {}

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
