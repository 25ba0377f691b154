// Win32Platform: the launcher's platform services on the Win32 API.
#ifndef LAUNCHER_WINDOWS_WIN32PLATFORM_H
#define LAUNCHER_WINDOWS_WIN32PLATFORM_H

#include "launcher/LauncherPlatform.h"

// Each override passes its arguments straight to one user32 or kernel32 call, casting handles to
// HWND where needed. setForeground, showWindow, postMessage, messageBox and closeHandle discard
// the Win32 result, so their failures never reach the launcher.
class Win32Platform : public LauncherPlatform {
public:
    WindowHandle findWindow(const wchar_t* title) override;
    void setForeground(WindowHandle window) override;
    void showWindow(WindowHandle window, int showCommand) override;
    void postMessage(WindowHandle window, uint32_t message, uintptr_t wParam,
                     intptr_t lParam) override;
    // Returns false when the private copy of the command line cannot be allocated or when
    // CreateProcessW fails; process is written only on success.
    bool createProcess(const wchar_t* imagePath, const wchar_t* commandLine,
                       uint32_t creationFlags,
                       ProcessInformation& process) override;
    uint32_t tickCount() override;
    void sleep(uint32_t milliseconds) override;
    void messageBox(const wchar_t* text, const wchar_t* caption,
                    uint32_t style) override;
    void closeHandle(ObjectHandle handle) override;
    // Returns false only when GetModuleFileNameW reports zero; a path cut short by capacity still
    // returns true.
    bool modulePath(wchar_t* buffer, size_t capacity) override;
};

#endif
