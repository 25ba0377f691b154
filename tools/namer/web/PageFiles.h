// PageFiles: the files of the page `namer serve` shows (web/page/), built
// into the program by cmake/EmbedFiles.cmake, and the content type each is
// served with.
#ifndef TOOLS_NAMER_WEB_PAGEFILES_H
#define TOOLS_NAMER_WEB_PAGEFILES_H

#include <cstddef>
#include <string>
#include <vector>

namespace web {

struct PageFile {
    const char* name;  // its path below web/page/, e.g. "app.js"
    const unsigned char* bytes;
    size_t size;
};

// Every file of the page, sorted by name.
const std::vector<PageFile>& PageFiles();

// The content type of a file by its extension; binary for one not known.
std::string ContentTypeOf(const std::string& name);

}  // namespace web

#endif
