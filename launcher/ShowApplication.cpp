// ShowApplication: bring to front, or start and wait for the window.
#include "launcher/ShowApplication.h"

#include "launcher/LauncherPlatform.h"
#include "launcher/TarvioApplication.h"

namespace {

// Tries the primary executable and then the fallback one.  `process` holds
// the handles of whichever start succeeded and zeros when both failed.
void StartApplication(LauncherPlatform& platform, const wchar_t* commandLine,
                      ProcessInformation& process) {
    process = ProcessInformation();
    if (platform.createProcess(TarvioPrimaryExecutable, commandLine,
                               CreateNewConsole, process)) {
        return;
    }
    process = ProcessInformation();
    platform.createProcess(TarvioFallbackExecutable, commandLine,
                           CreateNewConsole, process);
}

// True as soon as the window exists; false once the limit has passed.  The
// elapsed time is an unsigned difference, so a tick count that wraps during
// the wait does not cut it short or make it endless.
bool WaitForWindow(LauncherPlatform& platform) {
    const uint32_t start = platform.tickCount();
    for (;;) {
        if (platform.tickCount() - start >= WindowWaitLimitMs) return false;
        if (platform.findWindow(TarvioWindowTitle) != nullptr) return true;
        platform.sleep(WindowCheckIntervalMs);
    }
}

}  // namespace

void ShowApplication(LauncherPlatform& platform, const wchar_t* commandLine) {
    const WindowHandle window = platform.findWindow(TarvioWindowTitle);
    if (window != nullptr) {
        platform.setForeground(window);
        return;
    }

    ProcessInformation process;
    StartApplication(platform, commandLine, process);
    if (!WaitForWindow(platform)) {
        platform.messageBox(LaunchFailureText, LaunchFailureCaption,
                            MessageBoxOk);
    }
    if (process.processHandle != nullptr)
        platform.closeHandle(process.processHandle);
    if (process.threadHandle != nullptr)
        platform.closeHandle(process.threadHandle);
}
