// PasswordFile: reading the password, bounded, and checking its length.
#include "tools/namer/peer/PasswordFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <istream>

namespace peer {

namespace {

namespace fs = std::filesystem;

// A scrambled text is one byte longer than the plain one and the device
// refuses 64 bytes or more.
constexpr size_t MaxCredentialBytes = 62;

const std::string TooLarge =
    "larger than " + std::to_string(MaxPasswordFileBytes) + " bytes";

// The first line of `in` into `line`, without its line end, reading no
// more than MaxPasswordFileBytes and the byte after them.  False when the
// line runs on past them.  A missing line reads as empty.
bool ReadBoundedLine(std::istream& in, std::string& line) {
    line.clear();
    for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
        if (c == '\n') break;
        if (line.size() == MaxPasswordFileBytes) return false;
        line += static_cast<char>(c);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// Reads the first line of the file at `path`, named `shown` in errors.
bool ReadFromFile(const fs::path& path, const std::string& shown,
                  std::string& password, std::string& error) {
    std::error_code failure;
    const fs::file_status status = fs::status(path, failure);
    if (fs::is_directory(status)) {
        error = shown + " is a directory";
        return false;
    }
    if (fs::is_regular_file(status) &&
        fs::file_size(path, failure) > MaxPasswordFileBytes) {
        error = shown + ": " + TooLarge;
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + shown;
        return false;
    }
    if (!ReadBoundedLine(file, password)) {
        error = shown + ": " + TooLarge;
        return false;
    }
    if (file.bad()) {
        error = "cannot read " + shown;
        return false;
    }
    return true;
}

// Whether `path` is `folder` or below it; both canonical.
bool Inside(const fs::path& path, const fs::path& folder) {
    const auto [left, right] =
        std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return left == folder.end();
}

}  // namespace

bool ReadPasswordFile(const std::string& path, std::istream& in,
                      std::string& password, std::string& error) {
    if (path != "-") return ReadFromFile(path, path, password, error);
    if (in.peek() == std::char_traits<char>::eof()) {
        error = "nothing on stdin";
        return false;
    }
    if (!ReadBoundedLine(in, password)) {
        error = "the first line on stdin is " + TooLarge;
        return false;
    }
    return true;
}

bool ReadPlanPasswordFile(const std::string& folder, const std::string& file,
                          std::string& password, std::string& error) {
    const fs::path relative(file);
    const bool climbs =
        std::any_of(relative.begin(), relative.end(),
                    [](const fs::path& part) { return part == ".."; });
    if (relative.has_root_name() || relative.has_root_directory() || climbs) {
        error = "must be a relative path inside the plan's folder";
        return false;
    }
    std::error_code failure;
    const fs::path home = fs::canonical(folder.empty() ? "." : folder, failure);
    if (failure) {
        error = "cannot find the plan's folder " + folder;
        return false;
    }
    const fs::path resolved = fs::canonical(home / relative, failure);
    if (failure) {
        error = "cannot read " + file;
        return false;
    }
    if (!Inside(resolved, home)) {
        error = file + " leads outside the plan's folder";
        return false;
    }
    const fs::file_status status = fs::status(resolved, failure);
    if (!fs::is_regular_file(status)) {
        error = file + ": not a regular file";
        return false;
    }
    return ReadFromFile(resolved, file, password, error);
}

std::optional<std::string> CredentialsProblem(const Credentials& credentials) {
    for (const std::string* text : {&credentials.user, &credentials.password}) {
        if (text->size() > MaxCredentialBytes)
            return "user names and passwords take at most " +
                   std::to_string(MaxCredentialBytes) + " bytes";
        if (text->find('\0') != std::string::npos)
            return "a password cannot contain a zero byte";
    }
    return std::nullopt;
}

}  // namespace peer
