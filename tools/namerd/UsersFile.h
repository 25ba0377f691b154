// UsersFile: the users file, one "user:HASH" line per user.
//
//   # comment lines and blank lines are skipped
//   admin:$y$j9T$...
//
// Spaces and tabs around a line are ignored.  A user name has 1 to 62
// bytes, no ':' and no control characters; each user appears once; HASH
// must be a complete salted hash of a current method (IsAcceptedHash), so a
// clear-text password is refused with the line's number.
#ifndef NAMERD_USERSFILE_H
#define NAMERD_USERSFILE_H

#include <map>
#include <string>
#include <string_view>

namespace namerd {

// The longest user name and password a peer can send: a peer scrambles
// each text into one byte more than its plain text, and the library
// refuses scrambled texts of 64 bytes or more.
constexpr size_t UserNameMax = 62;
constexpr size_t PasswordMax = 62;

using UserHashes = std::map<std::string, std::string>;

struct UsersOutcome {
    UserHashes users;
    std::string error;  // empty on success
};

UsersOutcome ParseUsers(std::string_view text);
// As ParseUsers; errors start with "users file PATH: ".
UsersOutcome LoadUsersFile(const std::string& path);

bool IsValidUserName(std::string_view name);

}  // namespace namerd

#endif
