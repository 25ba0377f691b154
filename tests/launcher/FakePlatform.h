// FakePlatform: a scripted LauncherPlatform for the launcher's tests.
//
// The script says when the "Tarvio" window exists (from a given simulated
// time on, as soon as a process starts, or never), what each process
// creation answers and what the module path is.  The clock is simulated:
// sleep() moves it on and returns at once.  Every operation except the
// clock and the module path is logged as one readable line, in order.
#ifndef TESTS_LAUNCHER_FAKEPLATFORM_H
#define TESTS_LAUNCHER_FAKEPLATFORM_H

#include <cstdint>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "launcher/LauncherPlatform.h"

class FakePlatform : public LauncherPlatform {
public:
    static constexpr uint64_t Never = std::numeric_limits<uint64_t>::max();

    // Script.
    uint32_t startTick = 5000;      // tick count at simulated time 0
    uint64_t windowFromMs = Never;  // simulated time the window appears
    bool windowOnStart = false;     // a successful start makes it appear
    std::deque<bool>
        createResults;  // one per createProcess; false when used up
    bool modulePathAvailable = true;
    std::wstring modulePathText = L"\\Windows\\TarvioHMIControl.exe";

    // Observations.
    std::vector<std::wstring> calls;
    std::vector<uint64_t>
        windowChecksAtMs;  // simulated time of each findWindow
    uint64_t elapsedMs = 0;

    // The handles a successful createProcess hands out.
    static WindowHandle Window() { return Fake(0x100); }
    static ObjectHandle Process() { return Fake(0x200); }
    static ObjectHandle Thread() { return Fake(0x300); }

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
    static void* Fake(std::uintptr_t value) {
        return reinterpret_cast<void*>(value);
    }
    static std::wstring Name(const void* handle);
};

#endif
