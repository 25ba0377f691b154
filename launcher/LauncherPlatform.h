// LauncherPlatform: every window, process, clock and dialog service that the
// launcher uses, and nothing else.
//
// The launcher's logic is written against this interface only; the entry
// point of each build picks the implementation (the Win32 API, a printing
// stand-in on Linux, or a scripted fake in the tests).  All texts are
// zero-terminated wide strings.
#ifndef LAUNCHER_LAUNCHERPLATFORM_H
#define LAUNCHER_LAUNCHERPLATFORM_H

#include <stddef.h>
#include <stdint.h>

// Opaque platform handles; a null handle means "none".
typedef void* WindowHandle;
typedef void* ObjectHandle;

// What a started process leaves behind: two handles the caller must close
// and the two identifiers.
struct ProcessInformation {
    ObjectHandle processHandle;
    ObjectHandle threadHandle;
    uint32_t processId;
    uint32_t threadId;
};

class LauncherPlatform {
public:
    // The top-level window with exactly this title (any window class), or a
    // null handle when there is none.
    virtual WindowHandle findWindow(const wchar_t* title) = 0;
    // Asks for `window` to become the foreground window; the outcome is not
    // reported.
    virtual void setForeground(WindowHandle window) = 0;
    virtual void showWindow(WindowHandle window, int showCommand) = 0;
    // Queues a message for `window` and returns without waiting for it.
    virtual void postMessage(WindowHandle window, uint32_t message,
                             uintptr_t wParam, intptr_t lParam) = 0;
    // Starts the program at `imagePath` with `commandLine` (which does not
    // repeat the image path), without security attributes, handle
    // inheritance, environment, current directory or start-up information.
    // On success fills `process` and returns true; on failure returns false
    // and leaves `process` untouched.
    virtual bool createProcess(const wchar_t* imagePath,
                               const wchar_t* commandLine,
                               uint32_t creationFlags,
                               ProcessInformation& process) = 0;
    // Milliseconds since an arbitrary origin; wraps around at 2^32.
    virtual uint32_t tickCount() = 0;
    virtual void sleep(uint32_t milliseconds) = 0;
    // Shows a message box without an owner window and returns once the
    // user has dismissed it.
    virtual void messageBox(const wchar_t* text, const wchar_t* caption,
                            uint32_t style) = 0;
    virtual void closeHandle(ObjectHandle handle) = 0;
    // Stores the path of the running program into `buffer` (at most
    // `capacity` characters including the terminator, truncated if longer).
    // False when the platform cannot report it.
    virtual bool modulePath(wchar_t* buffer, size_t capacity) = 0;

protected:
    ~LauncherPlatform() {}
};

#endif
