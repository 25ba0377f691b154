// Event on Windows: an unnamed auto-reset kernel event, not signalled.
#include "win32/Event.h"

#include <windows.h>

namespace rt {

// Wait(timeoutMs) passes its value straight through, so WaitForever must mean endless here too.
static_assert(Event::WaitForever == INFINITE,
              "WaitForever must be the platform's own endless time-out");

const uint32_t Event::WaitForever;

Event::Event() {
    // The second FALSE makes the event auto-reset, so a successful wait clears it, as the POSIX
    // flag does.
    state.Emplace<HANDLE>() = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

Event::~Event() { CloseHandle(state.As<HANDLE>()); }

void Event::Set() { SetEvent(state.As<HANDLE>()); }

uint32_t Event::Wait() {
    return WaitForSingleObject(state.As<HANDLE>(), INFINITE);
}

bool Event::Wait(uint32_t timeoutMs) {
    return WaitForSingleObject(state.As<HANDLE>(), timeoutMs) == WAIT_OBJECT_0;
}

}  // namespace rt
