// CredentialsRecord: the record 2 that carries a user name and password,
// scrambled with seeds from the millisecond clock.  Scrambling hides them
// from a casual look only; anyone on the network who knows the scheme reads
// them back.
#ifndef NAMER_TOOL_CREDENTIALSRECORD_H
#define NAMER_TOOL_CREDENTIALSRECORD_H

#include "tools/namer/Invocation.h"
#include "tools/namer/Message.h"

namespace peer {

WireRecord CredentialsRecord(const Credentials& credentials);

}  // namespace peer

#endif
