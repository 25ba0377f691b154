// PrintingPlatform: prints the operations instead of performing them.
#include "launcher/posix/PrintingPlatform.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>
#include <wchar.h>

// The clock starts at 0 and moves only in sleep(), so a run is repeatable: with findWindow always
// failing, the window wait reads ticks 0, 1000, and so on, and gives up at 30000 after 30 sleeps.
PrintingPlatform::PrintingPlatform(FILE* out) : out_(out), now_(0) {}

// A character that the locale cannot encode is printed as '?'.
void PrintingPlatform::PrintQuoted(const wchar_t* text) {
    fputc('"', out_);
    for (const wchar_t* at = text; *at != L'\0'; ++at) {
        char bytes[MB_LEN_MAX];
        // Each character is converted on its own with a fresh conversion state, so no state
        // carries from one character to the next.
        mbstate_t state = mbstate_t();
        const size_t count = wcrtomb(bytes, *at, &state);
        // wcrtomb returns (size_t)-1 when the locale has no encoding for the character.
        if (count == static_cast<size_t>(-1)) {
            fputc('?', out_);
        } else {
            fwrite(bytes, 1, count, out_);
        }
    }
    fputc('"', out_);
}

WindowHandle PrintingPlatform::findWindow(const wchar_t* title) {
    fputs("FindWindowW(NULL, ", out_);
    PrintQuoted(title);
    fputs(") -> NULL\n", out_);
    // Always reporting no window sends -show down the start path and makes -hide and -exit print
    // only the lookup.
    return nullptr;
}

void PrintingPlatform::setForeground(WindowHandle window) {
    fprintf(out_, "SetForegroundWindow(%p)\n", window);
}

void PrintingPlatform::showWindow(WindowHandle window, int showCommand) {
    fprintf(out_, "ShowWindow(%p, %d)\n", window, showCommand);
}

void PrintingPlatform::postMessage(WindowHandle window, uint32_t message,
                                   uintptr_t wParam, intptr_t lParam) {
    fprintf(out_, "PostMessageW(%p, %u, %lu, %ld)\n", window,
            static_cast<unsigned>(message), static_cast<unsigned long>(wParam),
            static_cast<long>(lParam));
}

bool PrintingPlatform::createProcess(const wchar_t* imagePath,
                                     const wchar_t* commandLine,
                                     uint32_t creationFlags,
                                     ProcessInformation&) {
    fputs("CreateProcessW(", out_);
    PrintQuoted(imagePath);
    fputs(", ", out_);
    PrintQuoted(commandLine);
    fprintf(out_, ", flags 0x%x) -> failed\n",
            static_cast<unsigned>(creationFlags));
    // Failing without touching `process` leaves the caller's zeroed handles, so -show tries both
    // executables, waits, shows the failure message and closes nothing.
    return false;
}

uint32_t PrintingPlatform::tickCount() {
    fprintf(out_, "GetTickCount() -> %u\n", static_cast<unsigned>(now_));
    return now_;
}

void PrintingPlatform::sleep(uint32_t milliseconds) {
    fprintf(out_, "Sleep(%u)\n", static_cast<unsigned>(milliseconds));
    now_ += milliseconds;
}

void PrintingPlatform::messageBox(const wchar_t* text, const wchar_t* caption,
                                  uint32_t style) {
    fputs("MessageBoxW(NULL, ", out_);
    PrintQuoted(text);
    fputs(", ", out_);
    PrintQuoted(caption);
    fprintf(out_, ", %u)\n", static_cast<unsigned>(style));
}

void PrintingPlatform::closeHandle(ObjectHandle handle) {
    fprintf(out_, "CloseHandle(%p)\n", handle);
}

// The path of the running executable, converted from the locale's encoding
// and cut to fit the buffer.
bool PrintingPlatform::modulePath(wchar_t* buffer, size_t capacity) {
    char path[PATH_MAX];
    // readlink does not terminate what it stores, so one byte is kept free for the terminator; a
    // result of -1 (failure) or 0 ends here.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return false;
    path[length] = '\0';

    const char* source = path;
    mbstate_t state = mbstate_t();
    // At most capacity - 1 wide characters are stored, leaving room for the terminator written
    // next; with a capacity of 256 a longer path is cut at 255 characters.
    const size_t converted = mbsrtowcs(buffer, &source, capacity - 1, &state);
    if (converted == static_cast<size_t>(-1)) return false;
    buffer[converted] = L'\0';

    fputs("GetModuleFileNameW(NULL) -> ", out_);
    PrintQuoted(buffer);
    fputc('\n', out_);
    return true;
}
