// Entry point of TarvioHMIControl on Windows: a graphical-subsystem program
// that opens no window of its own and always exits with status 0.
#include <windows.h>

#include "launcher/Launcher.h"
#include "launcher/windows/Win32Platform.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR commandLine, int) {
    Win32Platform platform;
    RunLauncher(platform, commandLine);
    return 0;
}
