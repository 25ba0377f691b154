// SocketTrace: the installed hook lives in one atomic pointer, so that a test
// can install it while the receive thread reports failures.
#include "win32/dll/SocketTrace.h"

#include <atomic>

namespace {

std::atomic<SocketTraceHook> installedHook(nullptr);

}  // namespace

void SetSocketTraceHook(SocketTraceHook hook) { installedHook.store(hook); }

void TraceSocketFailure(SocketFailure place, int errorCode) {
    SocketTraceHook hook = installedHook.load();
    if (hook != nullptr) hook(place, errorCode);
}
