// TerminalInput on Windows: the console (CONIN$, CONOUT$), read as UTF-16
// and handed on as UTF-8; the echo off through the console's input mode,
// and back on also when Ctrl-C or a closing window ends the process.
#include "tools/namer/cli/TerminalInput.h"

#include <windows.h>

#include "tools/namer/peer/windows/WideText.h"

namespace peer {

namespace {

constexpr size_t LongestLine = 4096;

HANDLE echoConsole = INVALID_HANDLE_VALUE;
DWORD echoSaved = 0;

// Runs before the next handler (or the system's, which ends the process).
BOOL WINAPI RestoreEcho(DWORD) {
    SetConsoleMode(echoConsole, echoSaved);
    return FALSE;
}

HANDLE OpenConsole(const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
}

bool WriteConsoleText(HANDLE console, const std::string& text) {
    const std::wstring wide = WideFromUtf8(text);
    DWORD written = 0;
    return wide.empty() ||
           WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()),
                         &written, nullptr) != 0;
}

// One line from the console; nothing at end of input, a failed read or
// Ctrl-C.
std::optional<std::string> ReadLine(HANDLE console) {
    std::wstring line;
    wchar_t chunk[256];
    for (;;) {
        DWORD read = 0;
        if (!ReadConsoleW(console, chunk, 256, &read, nullptr) || read == 0)
            return std::nullopt;
        for (DWORD i = 0; i < read; ++i) {
            if (chunk[i] == L'\n') {
                std::string text = Utf8FromWide(line.data(), line.size());
                if (text.size() > LongestLine) text.resize(LongestLine);
                return text;
            }
            if (chunk[i] != L'\r' && line.size() < LongestLine)
                line += chunk[i];
        }
    }
}

}  // namespace

bool StdinIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

std::optional<std::string> ReadTerminalLine(const std::string& prompt,
                                            bool echo) {
    const HANDLE input = OpenConsole(L"CONIN$");
    const HANDLE output = OpenConsole(L"CONOUT$");
    std::optional<std::string> line;
    DWORD mode = 0;
    if (input != INVALID_HANDLE_VALUE && output != INVALID_HANDLE_VALUE &&
        GetConsoleMode(input, &mode) && WriteConsoleText(output, prompt)) {
        const DWORD reading = ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT |
                              (echo ? (mode & ENABLE_ECHO_INPUT) : 0) |
                              (mode & ~(ENABLE_ECHO_INPUT | ENABLE_LINE_INPUT));
        echoConsole = input;
        echoSaved = mode;
        SetConsoleCtrlHandler(RestoreEcho, TRUE);
        if (SetConsoleMode(input, reading)) line = ReadLine(input);
        SetConsoleMode(input, mode);
        SetConsoleCtrlHandler(RestoreEcho, FALSE);
        if (!echo) WriteConsoleText(output, "\n");
    }
    if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
    if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
    return line;
}

}  // namespace peer
