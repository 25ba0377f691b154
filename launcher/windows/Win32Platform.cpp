// Win32Platform: thin calls into user32 and kernel32.
#include "launcher/windows/Win32Platform.h"

#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

WindowHandle Win32Platform::findWindow(const wchar_t* title) {
    return FindWindowW(nullptr, title);
}

void Win32Platform::setForeground(WindowHandle window) {
    SetForegroundWindow(static_cast<HWND>(window));
}

void Win32Platform::showWindow(WindowHandle window, int showCommand) {
    ShowWindow(static_cast<HWND>(window), showCommand);
}

void Win32Platform::postMessage(WindowHandle window, uint32_t message,
                                uintptr_t wParam, intptr_t lParam) {
    PostMessageW(static_cast<HWND>(window), message, wParam, lParam);
}

// CreateProcessW may write into its command line, so it gets a private
// copy.  Desktop Windows requires a start-up block; a zeroed one with only
// its size set asks for every default, as no block does on Windows CE.
bool Win32Platform::createProcess(const wchar_t* imagePath,
                                  const wchar_t* commandLine,
                                  uint32_t creationFlags,
                                  ProcessInformation& process) {
    const size_t length = wcslen(commandLine) + 1;
    wchar_t* writableLine =
        static_cast<wchar_t*>(malloc(length * sizeof(wchar_t)));
    if (writableLine == nullptr) return false;
    memcpy(writableLine, commandLine, length * sizeof(wchar_t));

    STARTUPINFOW startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started;
    memset(&started, 0, sizeof started);
    const BOOL ok =
        CreateProcessW(imagePath, writableLine, nullptr, nullptr, FALSE,
                       creationFlags, nullptr, nullptr, &startup, &started);
    free(writableLine);
    if (!ok) return false;

    process.processHandle = started.hProcess;
    process.threadHandle = started.hThread;
    process.processId = started.dwProcessId;
    process.threadId = started.dwThreadId;
    return true;
}

uint32_t Win32Platform::tickCount() { return GetTickCount(); }

void Win32Platform::sleep(uint32_t milliseconds) { Sleep(milliseconds); }

void Win32Platform::messageBox(const wchar_t* text, const wchar_t* caption,
                               uint32_t style) {
    MessageBoxW(nullptr, text, caption, style);
}

void Win32Platform::closeHandle(ObjectHandle handle) { CloseHandle(handle); }

// A path that fills the buffer is cut to fit: some Windows versions leave
// it unterminated then.
bool Win32Platform::modulePath(wchar_t* buffer, size_t capacity) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(capacity));
    if (length == 0) return false;
    if (length >= capacity) buffer[capacity - 1] = L'\0';
    return true;
}
