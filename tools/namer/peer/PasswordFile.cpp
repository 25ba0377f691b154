// PasswordFile: reading the password and checking its length.
#include "tools/namer/peer/PasswordFile.h"

#include <filesystem>
#include <fstream>
#include <istream>

namespace peer {

namespace {

// A scrambled text is one byte longer than the plain one and the device
// refuses 64 bytes or more.
constexpr size_t MaxCredentialBytes = 62;

}  // namespace

bool ReadPasswordFile(const std::string& path, std::istream& in,
                      std::string& password, std::string& error) {
    std::string line;
    if (path == "-") {
        if (!std::getline(in, line) && line.empty()) {
            error = "nothing on stdin";
            return false;
        }
    } else {
        std::error_code failure;
        if (std::filesystem::is_directory(path, failure)) {
            error = path + " is a directory";
            return false;
        }
        std::ifstream file(path);
        if (file) std::getline(file, line);
        if (!file && !file.eof()) {
            error = "cannot read " + path;
            return false;
        }
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    password = line;
    return true;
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
