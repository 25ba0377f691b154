// OpenBrowser on Windows: the shell opens the URL in the default browser.
#include "tools/namer/cli/OpenBrowser.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "tools/namer/peer/windows/WideText.h"

namespace peer {

std::optional<std::string> OpenInBrowser(const std::string& url) {
    const std::wstring wide = WideFromUtf8(url);
    const HINSTANCE result = ShellExecuteW(nullptr, L"open", wide.c_str(),
                                           nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecute's own convention: above 32 is success.
    if (reinterpret_cast<INT_PTR>(result) > 32) return std::nullopt;
    return "--open: Windows could not open the URL; open it in a browser";
}

void CollectBrowserLaunchers() {}

}  // namespace peer
