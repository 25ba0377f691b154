// Credentials: the user name and password that a settings or action
// command carries (scrambled on the wire, see CredentialsRecord.h).
#ifndef NAMER_TOOL_CREDENTIALS_H
#define NAMER_TOOL_CREDENTIALS_H

#include <string>

namespace peer {

struct Credentials {
    std::string user;
    std::string password;
};

}  // namespace peer

#endif
