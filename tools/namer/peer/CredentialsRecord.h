// CredentialsRecord: the record 2 that carries a user name and password,
// scrambled with seeds from the millisecond clock.  Scrambling hides them
// from a casual look only; anyone on the network who knows the scheme reads
// them back.
#ifndef TOOLS_NAMER_PEER_CREDENTIALSRECORD_H
#define TOOLS_NAMER_PEER_CREDENTIALSRECORD_H

#include "tools/namer/peer/Credentials.h"
#include "tools/namer/peer/Message.h"

namespace peer {

WireRecord CredentialsRecord(const Credentials& credentials);

}  // namespace peer

#endif
