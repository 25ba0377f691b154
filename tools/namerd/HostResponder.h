// HostResponder: the daemon's answers to the library's three callbacks:
// credentials from the users file, network settings and host commands
// through the hooks.
//
// The callbacks run on the library's receive thread.  The HostSetup is
// complete before the library starts and stays unchanged until it has
// stopped; what changes as peers ask (the credential backoff and the hook
// gate) guards itself, so the answers are thread-safe.
#ifndef NAMERD_HOSTRESPONDER_H
#define NAMERD_HOSTRESPONDER_H

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "tools/namerd/CredentialChecker.h"
#include "tools/namerd/HookGate.h"
#include "tools/namerd/HookRunner.h"
#include "zizovedi.h"

namespace namerd {

struct HostSetup {
    std::unique_ptr<CredentialChecker> credentials;  // null: no users file
    std::string settingsHook;                        // empty: none
    std::string hostHook;                            // empty: none
    std::chrono::milliseconds hookTimeout{10000};
    std::unique_ptr<HookGate> hookGate = std::make_unique<HookGate>();
    std::string
        firstInterface;  // system name of the interface that takes settings
};

// The PATH every hook gets.
extern const char* const HookPath;

// 0 accepts; CredentialsRefused otherwise, also for texts that do not end
// within their fields.
int32_t AnswerCredentials(const HostSetup& setup, const CredentialBlock& block);

// Runs the settings hook on the proposed settings; its exit status, or 2;
// Busy when the hook gate refuses the run.  A name or settings text that
// PeerText does not accept is answered with TextRefused without a run.
int32_t AnswerSettings(const HostSetup& setup, const InterfaceInfo& proposed);

// Runs the host hook with `code`; its exit status, or 2; Busy when the
// hook gate refuses the run.  A code that is not one of the HostCode
// values (namer/wire/Protocol.h) is answered with 2 without running it.
int32_t AnswerHostCommand(const HostSetup& setup, int32_t code);

// The hook runs that the two answers above make.
HookRequest SettingsHookRequest(const HostSetup& setup,
                                const InterfaceInfo& proposed);
HookRequest HostHookRequest(const HostSetup& setup, int32_t code);

}  // namespace namerd

#endif
