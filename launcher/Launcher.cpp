// Launcher: option selection and the "-hide" and "-exit" actions.
#include "launcher/Launcher.h"

#include <wchar.h>

#include "launcher/ArgumentList.h"
#include "launcher/ForwardedCommandLine.h"
#include "launcher/LauncherPlatform.h"
#include "launcher/ShowApplication.h"
#include "launcher/TarvioApplication.h"

namespace {

// The platform reports at most this many characters, terminator included.
const size_t ModulePathCapacity = 256;

bool IsOption(const wchar_t* argument, const wchar_t* option) {
    return wcscmp(argument, option) == 0;
}

void Show(LauncherPlatform& platform, const ArgumentList& arguments) {
    ForwardedCommandLine commandLine;
    // Index 2 skips argument 0, the program path, and argument 1, "-show", so only the words after
    // the option reach the application; without memory for the line nothing is shown.
    if (!commandLine.Build(arguments, 2)) return;
    ShowApplication(platform, commandLine.Text());
}

void Hide(LauncherPlatform& platform) {
    const WindowHandle window = platform.findWindow(TarvioWindowTitle);
    // No window with the title means there is nothing to minimise; unlike -show, -hide never
    // starts the application.
    if (window != nullptr) platform.showWindow(window, ShowMinimize);
}

// Posts the close request and returns without waiting for the application.
void Exit(LauncherPlatform& platform) {
    const WindowHandle window = platform.findWindow(TarvioWindowTitle);
    if (window != nullptr) platform.postMessage(window, CloseMessage, 0, 0);
}

}  // namespace

void RunLauncher(LauncherPlatform& platform, const wchar_t* commandLine) {
    wchar_t modulePath[ModulePathCapacity];
    // Only a path the platform cannot report stops the run; a longer one arrives truncated and
    // still serves as argument 0.
    if (!platform.modulePath(modulePath, ModulePathCapacity)) return;
    ArgumentList arguments;
    if (!arguments.Build(modulePath, commandLine)) return;
    // A count of 1 means the command line was empty or whitespace only, so there is no option to
    // compare.
    if (arguments.Count() < 2) return;

    const wchar_t* option = arguments[1];
    if (IsOption(option, L"-show")) {
        Show(platform, arguments);
    } else if (IsOption(option, L"-hide")) {
        Hide(platform);
    } else if (IsOption(option, L"-exit")) {
        Exit(platform);
    }
}
