// PasswordFile: credentials read from a file rather than the command line
// (where every local user can see them), and their limits.
#ifndef TOOLS_NAMER_PEER_PASSWORDFILE_H
#define TOOLS_NAMER_PEER_PASSWORDFILE_H

#include <iosfwd>
#include <optional>
#include <string>

#include "tools/namer/peer/Credentials.h"

namespace peer {

// The first line of the file at `path` ("-": of `in`), without its line
// end.  False, with `error` set, when it cannot be read or is a directory.
bool ReadPasswordFile(const std::string& path, std::istream& in,
                      std::string& password, std::string& error);

// Why the device would refuse these credentials (a text of 63 bytes or
// more, scrambled one longer; a zero byte), or nothing.
std::optional<std::string> CredentialsProblem(const Credentials& credentials);

}  // namespace peer

#endif
