// HostCallbacks: command support, the credential check with its wiped
// block, and the fixed codes forwarded to the host's HostCommandFn.
#include "win32/dll/HostCallbacks.h"

#include "namer/util/WipeBytes.h"
#include "namer/wire/Protocol.h"
#include "win32/dll/FieldText.h"

#include <stddef.h>
#include <string.h>

HostCallbacks::HostCallbacks(HostCommandFn onHostCommand,
                             CredentialCheckFn onCheckCredentials,
                             bool settingsSupported)
    : onHostCommand_(onHostCommand),
      onCheckCredentials_(onCheckCredentials),
      settingsSupported_(settingsSupported)
{
    memset(&credentials_, 0, sizeof credentials_);
}

int32_t HostCallbacks::checkCommandSupport(int32_t command)
{
    switch (command) {
    case Command::SetNetworkSettings:
        return settingsSupported_ ? StatusOk : StatusNotSupported;
    case Command::SetNetworkSettingsNotify:
    case Command::HostStatus:
    case Command::HostAction:
    case Command::GetRecords:
    case Command::BootAction:
        return onHostCommand_ != nullptr ? StatusOk : StatusNotSupported;
    default:
        return StatusNotSupported;
    }
}

int32_t HostCallbacks::checkCredentials(const char* userName,
                                        const char* password)
{
    if (onCheckCredentials_ == nullptr)
        return 0;
    CopyFieldText(credentials_.userName, sizeof credentials_.userName,
                  userName);
    CopyFieldText(credentials_.password, sizeof credentials_.password,
                  password);
    const int32_t verdict = onCheckCredentials_(&credentials_);
    WipeBytes(&credentials_, sizeof credentials_);
    return verdict;
}

void HostCallbacks::forward1099() { forward(1099); }

int32_t HostCallbacks::forward1100() { return forward(1100); }

int32_t HostCallbacks::forward101() { return forward(101); }

int32_t HostCallbacks::forward100() { return forward(100); }

int32_t HostCallbacks::checkUserCommand(int32_t) { return StatusNotSupported; }

int32_t HostCallbacks::runUserCommand(int32_t, const RecordList&, RecordList&)
{
    return StatusNotSupported;
}

void HostCallbacks::log(int32_t, const char*) {}

int32_t HostCallbacks::forward(int32_t code)
{
    if (onHostCommand_ == nullptr)
        return StatusNotSupported;
    return onHostCommand_(code);
}
