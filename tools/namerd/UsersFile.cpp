// UsersFile: parsing and loading of the users file.
#include "tools/namerd/UsersFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tools/namerd/PasswordHash.h"

namespace namerd {

namespace {

UsersOutcome Failure(const std::string& error) {
    UsersOutcome outcome;
    outcome.error = error;
    return outcome;
}

// Space, tab and carriage return are cut at both ends, so CRLF line endings and indented lines
// parse like plain ones; an all-blank line becomes empty and is skipped.
std::string_view Trimmed(std::string_view text) {
    const char* const blanks = " \t\r";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

// Bytes from 0x80 up are allowed, so UTF-8 names pass, while control characters and DEL are
// refused; ':' is refused because it ends the name in a users file line.
bool IsValidUserName(std::string_view name) {
    if (name.empty() || name.size() > UserNameMax) return false;
    for (char c : name) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == ':' || byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
}

// Lines are numbered from 1 counting blank and '#' lines, so an error points at the right line of
// the file; parsing stops at the first bad line and returns only that error, with no users.
UsersOutcome ParseUsers(std::string_view text) {
    UsersOutcome outcome;
    size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const size_t end = text.find('\n');
        const std::string_view line = Trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view()
                                             : text.substr(end + 1);
        if (line.empty() || line[0] == '#') continue;

        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        // The name ends at the first colon and the hash is the rest of the line, so any further
        // colons belong to the hash and are judged by IsAcceptedHash.
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            return Failure(where + "expected user:HASH");
        const std::string user(line.substr(0, colon));
        const std::string_view hash = line.substr(colon + 1);
        if (!IsValidUserName(user))
            return Failure(where + "a user name needs 1 to " +
                           std::to_string(UserNameMax) +
                           " characters, no ':' and no control characters");
        if (!IsAcceptedHash(hash))
            return Failure(where + "the entry of " + user +
                           " is not a salted password hash (make one with "
                           "namerd --hash-password)");
        if (!outcome.users.emplace(user, std::string(hash)).second)
            return Failure(where + user + " is listed twice");
    }
    return outcome;
}

UsersOutcome LoadUsersFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return Failure("users file " + path +
                       ": cannot read: " + std::strerror(errno));
    std::ostringstream content;
    content << file.rdbuf();
    UsersOutcome outcome = ParseUsers(content.str());
    if (!outcome.error.empty())
        outcome.error = "users file " + path + ": " + outcome.error;
    return outcome;
}

}  // namespace namerd
