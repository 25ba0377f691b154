// Credentials: the user name and password that a settings or action
// command carries (scrambled on the wire, see CredentialsRecord.h).
#ifndef TOOLS_NAMER_PEER_CREDENTIALS_H
#define TOOLS_NAMER_PEER_CREDENTIALS_H

#include <string>

namespace peer {

struct Credentials {
    std::string user;
    std::string password;
};

}  // namespace peer

#endif
