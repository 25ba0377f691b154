// tarvio_app: a stand-in for the operator application that the launcher
// controls.  It opens one top-level window titled "Tarvio" and records what
// happens to it, one line per event, in a file beside itself (its own path
// with ".log" appended, e.g. Zivuva.voz.log):
//
//   started [COMMAND LINE]   at start, the command line exactly as received
//   minimised                the window was minimised (WM_SIZE, SIZE_MINIMIZED)
//   close                    the window was asked to close (WM_CLOSE)
//   time limit reached       nobody closed it within two minutes
//   exit                     the program ends
//
// Lines are appended, so a second start shows as a second "started" line.
#include <windows.h>

#include <string>

namespace {

const UINT_PTR TimeLimitTimer = 1;
const UINT TimeLimitMs = 120000;

std::wstring recordPath;

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return std::string();
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr,
                            0, nullptr, nullptr);
    std::string out(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), &out[0],
                        size, nullptr, nullptr);
    return out;
}

void Record(const std::string& line) {
    HANDLE file = CreateFileW(recordPath.c_str(), FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
    CloseHandle(file);
}

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                 LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        if (wParam == SIZE_MINIMIZED) Record("minimised");
        return 0;
    case WM_CLOSE:
        Record("close");
        DestroyWindow(window);
        return 0;
    case WM_TIMER:
        if (wParam != TimeLimitTimer) break;
        Record("time limit reached");
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    wchar_t modulePath[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, modulePath, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 1;
    recordPath = std::wstring(modulePath, length) + L".log";
    Record("started [" + Utf8(GetCommandLineW()) + "]");

    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"TarvioTestWindow";
    if (!RegisterClassW(&windowClass)) return 1;
    HWND window =
        CreateWindowExW(0, windowClass.lpszClassName, L"Tarvio",
                        WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 320,
                        200, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) return 1;
    ShowWindow(window, SW_SHOWNORMAL);
    SetTimer(window, TimeLimitTimer, TimeLimitMs, nullptr);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    Record("exit");
    return 0;
}
