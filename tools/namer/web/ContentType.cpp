// ContentType: the content types of the page's files, by extension.
#include <utility>

#include "tools/namer/web/PageFiles.h"

namespace web {

std::string ContentTypeOf(const std::string& name) {
    // The first extension that ends the name wins, and the comparison is case-sensitive: "app.js"
    // gives text/javascript, "INDEX.HTML" does not match.
    static const std::pair<const char*, const char*> Types[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".ico", "image/x-icon"},
        {".txt", "text/plain; charset=utf-8"},
    };
    for (const auto& [extension, type] : Types) {
        const std::string ending = extension;
        // The name must be longer than the extension, so a bare ".css" has no type of its own.
        if (name.size() > ending.size() &&
            name.compare(name.size() - ending.size(), ending.size(), ending) ==
                0)
            return type;
    }
    // Every name that matched nothing, including one without a dot, is sent as opaque bytes.
    return "application/octet-stream";
}

}  // namespace web
