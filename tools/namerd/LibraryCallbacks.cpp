// LibraryCallbacks: the C-callable entry points over HostResponder.
#include "tools/namerd/LibraryCallbacks.h"

#include <atomic>

namespace namerd {

namespace {

// Set before the library starts, read on its receive thread.
std::atomic<const HostSetup*> boundSetup{nullptr};

int32_t ZIZOVEDI_CALL OnHostCommand(int32_t code) {
    return AnswerHostCommand(*boundSetup.load(), code);
}

int32_t ZIZOVEDI_CALL OnCheckCredentials(CredentialBlock* block) {
    return AnswerCredentials(*boundSetup.load(), *block);
}

int32_t ZIZOVEDI_CALL OnApplySettings(InterfaceInfo* proposed) {
    return AnswerSettings(*boundSetup.load(), *proposed);
}

}  // namespace

LibraryCallbacks BindCallbacks(const HostSetup& setup) {
    boundSetup.store(&setup);
    LibraryCallbacks callbacks;
    if (!setup.hostHook.empty()) callbacks.onHostCommand = OnHostCommand;
    if (setup.credentials) callbacks.onCheckCredentials = OnCheckCredentials;
    if (!setup.settingsHook.empty())
        callbacks.onApplySettings = OnApplySettings;
    return callbacks;
}

}  // namespace namerd
