// Mutex on Windows: an unnamed kernel mutex, created unowned.
#include "win32/Mutex.h"

#include <windows.h>

namespace rt {

Mutex::Mutex() {
    state.Emplace<HANDLE>() = CreateMutexW(nullptr, FALSE, nullptr);
}

Mutex::~Mutex() { CloseHandle(state.As<HANDLE>()); }

void Mutex::Lock() { WaitForSingleObject(state.As<HANDLE>(), INFINITE); }

void Mutex::Unlock() { ReleaseMutex(state.As<HANDLE>()); }

}  // namespace rt
