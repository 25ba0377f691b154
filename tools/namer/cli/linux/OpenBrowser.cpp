// OpenBrowser on Linux: xdg-open, when a desktop is there.
#include "tools/namer/cli/OpenBrowser.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>

// Passed to posix_spawnp, so xdg-open inherits the tool's environment, $DISPLAY or
// $WAYLAND_DISPLAY included.
extern char** environ;

namespace peer {

std::optional<std::string> OpenInBrowser(const std::string& url) {
    // Without either variable there is no graphical session to open in, so nothing is started.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        return "--open: no desktop here ($DISPLAY and $WAYLAND_DISPLAY are "
               "unset); open the URL in a browser";
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t child = 0;
    // The child is not waited for here; CollectBrowserLaunchers reaps it later.
    if (posix_spawnp(&child, "xdg-open", nullptr, nullptr, argv, environ) != 0)
        return "--open: cannot start xdg-open; open the URL in a browser";
    return std::nullopt;
}

void CollectBrowserLaunchers() {
    // Reaps every ended child of the process without blocking; the loop stops at 0 (children still
    // running) or -1 (none left).
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

}  // namespace peer
