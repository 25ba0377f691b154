// OpenBrowser: the page of `namer serve` opened in the desktop's browser
// (--open): xdg-open on Linux where a desktop is, the default browser of
// the Windows shell.  In the platform's folder: cli/linux/, cli/windows/.
#ifndef TOOLS_NAMER_CLI_OPENBROWSER_H
#define TOOLS_NAMER_CLI_OPENBROWSER_H

#include <optional>
#include <string>

namespace peer {

// Starts the browser on `url` without waiting for it; why it could not,
// or nothing.
std::optional<std::string> OpenInBrowser(const std::string& url);
// Collects the launchers that have ended; cheap, for a loop now and then.
void CollectBrowserLaunchers();

}  // namespace peer

#endif
