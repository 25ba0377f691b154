// FakePlatform: scripted window, processes and clock; logged operations.
#include "FakePlatform.h"

#include <algorithm>
#include <cwchar>

// Maps the three fixed fake handles to the words used in the call log, so tests compare readable
// lines such as "closeHandle process"; any other non-null value is logged as "unknown handle".
std::wstring FakePlatform::Name(const void* handle) {
    if (handle == Window()) return L"window";
    if (handle == Process()) return L"process";
    if (handle == Thread()) return L"thread";
    return handle == nullptr ? L"null" : L"unknown handle";
}

// Logs the lookup and its simulated time; the window is found only for the exact title "Tarvio"
// and only once elapsedMs has reached windowFromMs, so a windowFromMs of Never keeps it absent.
WindowHandle FakePlatform::findWindow(const wchar_t* title) {
    calls.push_back(std::wstring(L"findWindow ") + title);
    windowChecksAtMs.push_back(elapsedMs);
    const bool exists =
        std::wstring(title) == L"Tarvio" && elapsedMs >= windowFromMs;
    return exists ? Window() : nullptr;
}

void FakePlatform::setForeground(WindowHandle window) {
    calls.push_back(L"setForeground " + Name(window));
}

void FakePlatform::showWindow(WindowHandle window, int showCommand) {
    calls.push_back(L"showWindow " + Name(window) + L" " +
                    std::to_wstring(showCommand));
}

void FakePlatform::postMessage(WindowHandle window, uint32_t message,
                               uintptr_t wParam, intptr_t lParam) {
    calls.push_back(L"postMessage " + Name(window) + L" " +
                    std::to_wstring(message) + L" " + std::to_wstring(wParam) +
                    L" " + std::to_wstring(lParam));
}

// The block must arrive zeroed; a failure leaves it untouched.
bool FakePlatform::createProcess(const wchar_t* imagePath,
                                 const wchar_t* commandLine,
                                 uint32_t creationFlags,
                                 ProcessInformation& process) {
    // A block that is not all zero still succeeds or fails as scripted, but its log line gets "
    // NOT ZEROED", so any call-log comparison fails.
    const bool zeroed = process.processHandle == nullptr &&
                        process.threadHandle == nullptr &&
                        process.processId == 0 && process.threadId == 0;
    calls.push_back(L"createProcess " + std::wstring(imagePath) + L" [" +
                    commandLine + L"] flags " + std::to_wstring(creationFlags) +
                    (zeroed ? L"" : L" NOT ZEROED"));
    // Consumes one scripted result per call, and an empty queue answers false; {false, true} fails
    // the first start and lets the second succeed.
    const bool succeeds = !createResults.empty() && createResults.front();
    if (!createResults.empty()) createResults.pop_front();
    if (succeeds) {
        process.processHandle = Process();
        process.threadHandle = Thread();
        process.processId = 41;
        process.threadId = 42;
        // With windowOnStart the window appears now, unless the script already set an earlier
        // time, which min keeps.
        if (windowOnStart) windowFromMs = std::min(windowFromMs, elapsedMs);
    }
    return succeeds;
}

// Derived from elapsedMs, so the tick count advances with sleep; the uint32_t sum wraps, so a
// startTick of 0xFFFFFFFF - 10000 plus 10001 ms gives 0.
uint32_t FakePlatform::tickCount() {
    return startTick + static_cast<uint32_t>(elapsedMs);
}

// Never blocks: it logs and advances simulated time, so a 30-second wait runs instantly.
void FakePlatform::sleep(uint32_t milliseconds) {
    calls.push_back(L"sleep " + std::to_wstring(milliseconds));
    elapsedMs += milliseconds;
}

void FakePlatform::messageBox(const wchar_t* text, const wchar_t* caption,
                              uint32_t style) {
    calls.push_back(L"messageBox [" + std::wstring(text) + L"] [" + caption +
                    L"] " + std::to_wstring(style));
}

void FakePlatform::closeHandle(ObjectHandle handle) {
    calls.push_back(L"closeHandle " + Name(handle));
}

bool FakePlatform::modulePath(wchar_t* buffer, size_t capacity) {
    // When the script withholds the path, the call fails and the buffer is left as it was.
    if (!modulePathAvailable) return false;
    // Copies at most capacity - 1 characters so the terminator fits, which needs a capacity of at
    // least 1.
    const size_t length = std::min(modulePathText.size(), capacity - 1);
    std::wmemcpy(buffer, modulePathText.data(), length);
    buffer[length] = L'\0';
    return true;
}
