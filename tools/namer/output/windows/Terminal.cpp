// Terminal on Windows: the console.  Its virtual-terminal mode takes the
// same escape sequences as a Linux terminal (colours, the alternate
// screen, the cursor); where it cannot be set (consoles before Windows 10)
// the output counts as no terminal and stays plain.  Keys are read as
// console input events and handed to DecodeKeys as a terminal would send
// them.  Ctrl-C and Ctrl-Break ask the table to end; closing the window
// and a crash give the console back first.
#include "tools/namer/output/Terminal.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdio>

namespace peer {

namespace {

constexpr const char* LeaveScreen = "\x1b[?25h\x1b[?1049l";  // cursor, main
constexpr const char* TakeScreen = "\x1b[?1049h\x1b[?25l";   // alternate

std::atomic<bool> stopAsked{false};
bool virtualTerminal[3] = {false, false, false};  // stdin, stdout, stderr
HANDLE keyboard = INVALID_HANDLE_VALUE;
DWORD savedInputMode = 0;
std::atomic<bool> inputModeTaken{false};
LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;

void GiveBack() {
    WriteAll(1, LeaveScreen);
    if (inputModeTaken.exchange(false))
        SetConsoleMode(keyboard, savedInputMode);
}

BOOL WINAPI OnControl(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        stopAsked = true;
        return TRUE;
    }
    GiveBack();  // the window closes, or the session ends
    return FALSE;
}

LONG WINAPI GiveBackAtCrash(EXCEPTION_POINTERS* exception) {
    GiveBack();
    return previousFilter ? previousFilter(exception)
                          : EXCEPTION_CONTINUE_SEARCH;
}

bool EnableVirtualTerminal(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    DWORD mode = 0;
    if (!GetConsoleMode(handle, &mode)) return false;
    return SetConsoleMode(handle, mode | ENABLE_PROCESSED_OUTPUT |
                                      ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

CONSOLE_SCREEN_BUFFER_INFO WindowInfo() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info);
    return info;
}

// The bytes a terminal sends for the key of a console key event.
std::string KeyBytes(const KEY_EVENT_RECORD& key) {
    switch (key.wVirtualKeyCode) {
    case VK_UP:
        return "\x1b[A";
    case VK_DOWN:
        return "\x1b[B";
    case VK_PRIOR:
        return "\x1b[5~";
    case VK_NEXT:
        return "\x1b[6~";
    case VK_HOME:
        return "\x1b[H";
    case VK_END:
        return "\x1b[F";
    }
    const wchar_t c = key.uChar.UnicodeChar;
    return c > 0 && c < 0x80 ? std::string(1, static_cast<char>(c)) : "";
}

}  // namespace

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const int n = _write(fd, text.data() + done,
                             static_cast<unsigned>(text.size() - done));
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

void PrepareConsole() {
    SetConsoleOutputCP(CP_UTF8);
    // "\n" stays "\n": the same bytes as on Linux, in files and pipes too.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    DWORD mode = 0;
    virtualTerminal[0] = GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode);
    virtualTerminal[1] = EnableVirtualTerminal(STD_OUTPUT_HANDLE);
    virtualTerminal[2] = EnableVirtualTerminal(STD_ERROR_HANDLE);
}

bool IsTerminal(int fd) { return fd >= 0 && fd <= 2 && virtualTerminal[fd]; }

Terminal::~Terminal() {
    if (!entered_) return;
    GiveBack();
    SetConsoleCtrlHandler(OnControl, FALSE);
    SetUnhandledExceptionFilter(previousFilter);
}

bool Terminal::Enter() {
    if (!IsTerminal(1)) return false;
    keyboard = GetStdHandle(STD_INPUT_HANDLE);
    keyboard_ = GetConsoleMode(keyboard, &savedInputMode) != 0;
    if (keyboard_) {
        // Key events one by one, not echoed; Ctrl-C still signals.
        const DWORD raw = (savedInputMode | ENABLE_PROCESSED_INPUT) &
                          ~(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
        keyboard_ = SetConsoleMode(keyboard, raw) != 0;
        inputModeTaken = keyboard_;
    }
    SetConsoleCtrlHandler(OnControl, TRUE);
    previousFilter = SetUnhandledExceptionFilter(GiveBackAtCrash);
    WriteAll(1, TakeScreen);
    entered_ = true;
    return true;
}

std::vector<Key> Terminal::Keys() {
    if (!keyboard_) return {};
    std::string bytes;
    DWORD waiting = 0;
    while (bytes.size() < 1024 &&
           GetNumberOfConsoleInputEvents(keyboard, &waiting) && waiting > 0) {
        INPUT_RECORD records[16];
        DWORD read = 0;
        if (!ReadConsoleInputW(keyboard, records, 16, &read) || read == 0)
            break;
        for (DWORD i = 0; i < read; ++i)
            if (records[i].EventType == KEY_EVENT &&
                records[i].Event.KeyEvent.bKeyDown)
                for (WORD r = 0; r < records[i].Event.KeyEvent.wRepeatCount;
                     ++r)
                    bytes += KeyBytes(records[i].Event.KeyEvent);
    }
    return DecodeKeys(bytes);
}

bool Terminal::Interrupted() const { return stopAsked; }

size_t Terminal::Width() const {
    const SMALL_RECT window = WindowInfo().srWindow;
    const int width = window.Right - window.Left + 1;
    return width > 1 ? static_cast<size_t>(width) : 80;
}

size_t Terminal::Height() const {
    const SMALL_RECT window = WindowInfo().srWindow;
    const int height = window.Bottom - window.Top + 1;
    return height > 1 ? static_cast<size_t>(height) : 24;
}

}  // namespace peer
