// HostCallbacks: the host's three optional callbacks behind the core's host
// operations.  An operation whose callback the host did not give answers 2
// (not supported), except that every credential is then accepted and
// forward1099 and log do nothing.
#ifndef WIN32_DLL_HOSTCALLBACKS_H
#define WIN32_DLL_HOSTCALLBACKS_H

#include "namer/HostBase.h"
#include "win32/dll/zizovedi.h"

#include <stdint.h>

class HostCallbacks final : public HostBase {
public:
    // Either callback may be null; `settingsSupported` tells whether the
    // host gave an ApplySettingsFn.
    HostCallbacks(HostCommandFn onHostCommand,
                  CredentialCheckFn onCheckCredentials, bool settingsSupported);

    // 0 for command 4 when settings are supported and for 5, 7, 9, 10 and
    // 11 when a HostCommandFn was given; 2 for everything else.
    int32_t checkCommandSupport(int32_t command) override;

    // Lends the host both texts in the credential block (each cut to 255
    // characters, zero-padded) and returns its verdict; 0 without a
    // CredentialCheckFn.  The block is wiped after the call.  Not
    // reentrant: the block is reused, which the single receive thread
    // allows.
    int32_t checkCredentials(const char* userName,
                             const char* password) override;

    void forward1099() override;
    int32_t forward1100() override;
    int32_t forward101() override;
    int32_t forward100() override;

    // No user command is supported: both answer 2, the reply is untouched.
    int32_t checkUserCommand(int32_t command) override;
    int32_t runUserCommand(int32_t command, const RecordList& request,
                           RecordList& reply) override;

    // Discards the text.
    void log(int32_t level, const char* text) override;

private:
    int32_t forward(int32_t code);

    HostCommandFn onHostCommand;
    CredentialCheckFn onCheckCredentials;
    bool settingsSupported;
    CredentialBlock credentials;
};

#endif
