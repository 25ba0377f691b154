// Thread on Windows: CreateThread with default attributes and stack size.
// A thread whose body was seen to finish is waited for before its handle is
// closed; any other handle is just closed when its Thread is released.
#include "win32/Thread.h"

#include <windows.h>

namespace rt {

struct ThreadEntry {
    static DWORD WINAPI Run(LPVOID body) {
        Thread::RunBody(static_cast<ThreadBody*>(body));
        return 0;
    }
};

bool Thread::CreatePlatformThread() {
    HANDLE& thread = handle.Emplace<HANDLE>();
    thread = CreateThread(nullptr, 0, &ThreadEntry::Run, body, 0, nullptr);
    return thread != nullptr;
}

void Thread::ReapPlatformThread() {
    WaitForSingleObject(handle.As<HANDLE>(), INFINITE);
    CloseHandle(handle.As<HANDLE>());
}

void Thread::DetachPlatformThread() { CloseHandle(handle.As<HANDLE>()); }

}  // namespace rt
