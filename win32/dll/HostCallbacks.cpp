// HostCallbacks: command support, the credential check with its wiped
// block, and the fixed codes forwarded to the host's HostCommandFn.
#include "win32/dll/HostCallbacks.h"

#include "namer/util/WipeBytes.h"
#include "namer/wire/Protocol.h"
#include "win32/dll/FieldText.h"

#include <stddef.h>
#include <string.h>

HostCallbacks::HostCallbacks(HostCommandFn onHostCommand_,
                             CredentialCheckFn onCheckCredentials_,
                             bool settingsSupported_)
    : onHostCommand(onHostCommand_),
      onCheckCredentials(onCheckCredentials_),
      settingsSupported(settingsSupported_) {
    // The credential block starts all zero, the same state WipeBytes leaves it in after every
    // check.
    memset(&credentials, 0, sizeof credentials);
}

int32_t HostCallbacks::checkCommandSupport(int32_t command) {
    switch (command) {
    case Command::SetNetworkSettings:
        // Command 4 depends only on whether the host gave an ApplySettingsFn, not on the
        // HostCommandFn that decides the other five.
        return settingsSupported ? StatusOk : StatusNotSupported;
    case Command::SetNetworkSettingsNotify:
    case Command::HostStatus:
    case Command::HostAction:
    case Command::GetRecords:
    case Command::BootAction:
        return onHostCommand != nullptr ? StatusOk : StatusNotSupported;
    default:
        return StatusNotSupported;
    }
}

int32_t HostCallbacks::checkCredentials(const char* userName,
                                        const char* password) {
    // Without a CredentialCheckFn the block is never filled, and 0 is the verdict that accepts
    // every credential.
    if (onCheckCredentials == nullptr) return 0;
    // Both texts must be non-null, since CopyFieldText reads them without a check; each lands cut
    // to its field and zero-padded.
    CopyFieldText(credentials.userName, sizeof credentials.userName, userName);
    CopyFieldText(credentials.password, sizeof credentials.password, password);
    const int32_t verdict = onCheckCredentials(&credentials);
    // The verdict is taken first, then the block is wiped, so neither text stays in the reused
    // block until the next check.
    WipeBytes(&credentials, sizeof credentials);
    return verdict;
}

// The host's answer to this code is discarded.
void HostCallbacks::forward1099() { forward(HostCodeAction); }

int32_t HostCallbacks::forward1100() { return forward(HostCodeStatus); }

int32_t HostCallbacks::forward101() { return forward(HostCodeSettingsNotify); }

int32_t HostCallbacks::forward100() { return forward(HostCodeBootAction); }

int32_t HostCallbacks::checkUserCommand(int32_t) { return StatusNotSupported; }

int32_t HostCallbacks::runUserCommand(int32_t, const RecordList&, RecordList&) {
    return StatusNotSupported;
}

void HostCallbacks::log(int32_t, const char*) {}

int32_t HostCallbacks::forward(int32_t code) {
    // One null check serves all four forwards: without a HostCommandFn each answers 2.
    if (onHostCommand == nullptr) return StatusNotSupported;
    return onHostCommand(code);
}
