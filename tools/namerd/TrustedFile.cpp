// TrustedFile: realpath, then a stat of the file and each folder up to /.
#include "tools/namerd/TrustedFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace namerd {

namespace {

// What is wrong with `info`, or empty.
std::string Problem(const struct stat& info, bool folder) {
    // The owner must be root or the effective user namerd runs as; any other uid is refused,
    // whatever the mode bits say.
    if (info.st_uid != 0 && info.st_uid != geteuid())
        return " is owned by uid " + std::to_string(info.st_uid) +
               ", not by root";
    const bool othersMayWrite = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    // Group or others write access is tolerated only on a folder with the sticky bit, such as
    // /tmp; a file with write access for group or others is refused even if its sticky bit is set.
    if (othersMayWrite && !(folder && (info.st_mode & S_ISVTX)))
        return " is writable by group or others";
    return {};
}

}  // namespace

TrustedPath ResolveTrustedPath(const std::string& path) {
    TrustedPath result;
    // realpath allocates the absolute, link-free path with malloc, so it is released with free; on
    // failure errno names why.
    const std::unique_ptr<char, decltype(&std::free)> resolved(
        realpath(path.c_str(), nullptr), std::free);
    if (!resolved) {
        result.error = path + ": " + std::strerror(errno);
        return result;
    }
    std::filesystem::path current = resolved.get();
    // The first pass checks the file itself, each later pass the next folder up; because the
    // resolved path is absolute, parent_path reaches "/" and the loop stops after checking it.
    for (bool folder = false;; folder = true) {
        struct stat info;
        if (stat(current.c_str(), &info) != 0) {
            result.error = current.string() + ": " + std::strerror(errno);
            return result;
        }
        const std::string problem = Problem(info, folder);
        if (!problem.empty()) {
            result.error =
                (folder ? "its folder " : "") + current.string() + problem +
                " (namerd takes only files that root alone can change)";
            return result;
        }
        if (current == current.root_path()) break;
        current = current.parent_path();
    }
    // The path is set only when the file and every folder passed, so an empty path always comes
    // with an error.
    result.path = resolved.get();
    return result;
}

}  // namespace namerd
