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

// Counts the entries per method and cost. The second pass walks `users` in order and keeps the
// first entry whose group is strictly largest. For example, with two entries of one method and one
// of another, the first entry of the pair becomes the model.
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

CredentialChecker::CredentialChecker(UserHashes users, SteadyNow now,
                                     std::uint_fast32_t seed)
    : users_(std::move(users)),
      decoyHash_(MakeDecoyHash(users_)),
      admission_(std::move(now), seed) {}

int32_t CredentialChecker::Check(const std::string& user,
                                 const char* password) {
    const std::string what = "credentials of user " + Quoted(user);
    // Admission comes before the lookup, so a refused request costs no hashing. The Busy answer
    // also gives no hint of whether the user exists.
    if (!admission_.Admit()) {
        LogDetail(what + ": not checked, failed checks are recent and this " +
                  "one was not drawn, status " + std::to_string(Busy));
        return Busy;
    }
    const auto found = users_.find(user);
    const bool known = found != users_.end();
    // An unknown user costs a check of the decoy, as long as a known one.
    const bool matches =
        PasswordMatches(password, known ? found->second : decoyHash_) && known;
    // Every admitted check is recorded, as Admit requires. An unknown user counts as a failure.
    admission_.Record(matches);
    if (matches) {
        LogLine(what + ": accepted");
        return 0;
    }
    LogWarning(what + ": refused (" +
               (known ? "wrong password" : "unknown user") + "), status " +
               std::to_string(CredentialsRefused));
    return CredentialsRefused;
}

void CredentialChecker::ReportRefused() {
    // TakeRefused resets the count, so each report covers only the checks since the previous one.
    const uint64_t refused = admission_.TakeRefused();
    if (refused > 0)
        LogWarning("credential checks: " + std::to_string(refused) +
                   " not made since the last report (status " +
                   std::to_string(Busy) +
                   "): failed ones were recent, at most " +
                   std::to_string(MostChecksPerWindow) + " are made a second");
}

}  // namespace namerd
