// PrintingPlatform: a stand-in for the Windows services that prints each
// operation the launcher performs, so that a run can be followed by hand on
// Linux.
//
// Nothing real happens: no window named "Tarvio" exists, every process
// creation fails (the Windows paths do not exist here), handles are never
// produced, and time is simulated: a sleep returns at once and moves the
// tick count on, so the 30-second wait prints its checks without waiting.
// Wide texts are printed in the locale's multibyte encoding.
#ifndef LAUNCHER_POSIX_PRINTINGPLATFORM_H
#define LAUNCHER_POSIX_PRINTINGPLATFORM_H

#include <stdio.h>

#include "launcher/LauncherPlatform.h"

class PrintingPlatform : public LauncherPlatform {
public:
    explicit PrintingPlatform(FILE* out);

    WindowHandle findWindow(const wchar_t* title) override;
    void setForeground(WindowHandle window) override;
    void showWindow(WindowHandle window, int showCommand) override;
    void postMessage(WindowHandle window, uint32_t message, uintptr_t wParam,
                     intptr_t lParam) override;
    bool createProcess(const wchar_t* imagePath, const wchar_t* commandLine,
                       uint32_t creationFlags,
                       ProcessInformation& process) override;
    uint32_t tickCount() override;
    void sleep(uint32_t milliseconds) override;
    void messageBox(const wchar_t* text, const wchar_t* caption,
                    uint32_t style) override;
    void closeHandle(ObjectHandle handle) override;
    bool modulePath(wchar_t* buffer, size_t capacity) override;

private:
    // Prints `text` between double quotes.
    void PrintQuoted(const wchar_t* text);

    FILE* out_;
    uint32_t now_;
};

#endif
