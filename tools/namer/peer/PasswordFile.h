// PasswordFile: credentials read from a file rather than the command line
// (where every local user can see them), and their limits.
//
// A password file holds the password on its first line.  No file is read
// further than MaxPasswordFileBytes: a path that names an endless source
// (/dev/zero, a pipe that never ends a line) is refused, not followed.
#ifndef TOOLS_NAMER_PEER_PASSWORDFILE_H
#define TOOLS_NAMER_PEER_PASSWORDFILE_H

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>

#include "tools/namer/peer/Credentials.h"

namespace peer {

constexpr size_t MaxPasswordFileBytes = 4096;

// The first line of the file at `path` ("-": of `in`), without its line
// end: the technician's own choice of file, any path.  False, with `error`
// set, when it cannot be read, is a directory, or holds more than
// MaxPasswordFileBytes (a stream: before its first line ends).
bool ReadPasswordFile(const std::string& path, std::istream& in,
                      std::string& password, std::string& error);

// The same for a password file a plan names: `file` must be a relative
// path without ".." that leads, links followed, to a regular file of at
// most MaxPasswordFileBytes inside `folder` ("": the current directory).
// A plan handed on thus cannot send the first line of any other file the
// technician can read to the network.
bool ReadPlanPasswordFile(const std::string& folder, const std::string& file,
                          std::string& password, std::string& error);

// Why the device would refuse these credentials (a text of 63 bytes or
// more, scrambled one longer; a zero byte), or nothing.
std::optional<std::string> CredentialsProblem(const Credentials& credentials);

}  // namespace peer

#endif
