// CredentialsRecord: record 2 from the current time.
#include "tools/namer/peer/CredentialsRecord.h"

#include <chrono>

#include "namer/wire/Protocol.h"
#include "tools/namer/peer/RecordValues.h"

namespace peer {

WireRecord CredentialsRecord(const Credentials& credentials) {
    // The seed is the steady clock's count since its own epoch in whole milliseconds, so calls
    // made a millisecond or more apart pass different seeds to EncodeCredentials.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const uint64_t clockMs = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    return WireRecord{
        Record::Credentials,
        EncodeCredentials(credentials.user, credentials.password, clockMs)};
}

}  // namespace peer
