// HashPassword: "namerd --hash-password [USER]", which makes a users-file
// line from a password read on stdin.
#ifndef NAMERD_HASHPASSWORD_H
#define NAMERD_HASHPASSWORD_H

#include <string>

namespace namerd {

// Reads one line from stdin (with a prompt on stderr and echo off when
// stdin is a terminal) and prints "USER:HASH" on stdout.  Returns the exit
// status: 0, 2 for a bad user name or password, 1 when hashing failed.
int RunHashPassword(const std::string& user);

}  // namespace namerd

#endif
