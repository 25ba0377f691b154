// CredentialChecker: users-file lookup, hash check and the log line.
#include "tools/namerd/CredentialChecker.h"

#include <map>

#include "tools/namerd/Log.h"
#include "tools/namerd/PasswordHash.h"

namespace namerd {

namespace {

// Never a password: it is hashed only to spend the time of a real check.
const char* const DecoyPassword = "namerd decoy";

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
        model ? HashWithSetting(DecoyPassword, *model)
              : MakePasswordHash(DecoyPassword);
    return decoy.value_or("");
}

CredentialChecker::CredentialChecker(UserHashes users, SteadyNow now)
    : users_(std::move(users)),
      decoyHash_(MakeDecoyHash(users_)),
      backoff_(std::move(now)) {}

int32_t CredentialChecker::Check(const std::string& user,
                                 const char* password) {
    const std::string what = "credentials of user " + Quoted(user);
    const std::chrono::milliseconds pauseLeft = backoff_.PauseLeft();
    if (pauseLeft.count() > 0) {
        LogDetail(what + ": not checked, checks pause for another " +
                  std::to_string(pauseLeft.count()) +
                  " ms after failed ones, status " + std::to_string(Busy));
        return Busy;
    }
    const auto found = users_.find(user);
    const bool known = found != users_.end();
    // An unknown user costs a check of the decoy, as long as a known one.
    const bool matches =
        PasswordMatches(password, known ? found->second : decoyHash_) && known;
    const std::chrono::milliseconds pause = backoff_.Record(matches);
    if (matches) {
        LogLine(what + ": accepted");
        return 0;
    }
    LogLine(what + ": refused (" + (known ? "wrong password" : "unknown user") +
            "), status " + std::to_string(CredentialsRefused) +
            (pause.count() > 0
                 ? "; failed checks in a row: the next check waits " +
                       std::to_string(pause.count()) + " ms"
                 : ""));
    return CredentialsRefused;
}

}  // namespace namerd
