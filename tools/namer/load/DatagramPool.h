// DatagramPool: a numbered set of UDP sockets, each with its own local
// port, waited on together.  The load generator gives every outstanding
// ping a socket of its own, so an answer is matched to its ping by the
// socket it arrives on; tests run the generator against a scripted fake.
#ifndef TOOLS_NAMER_LOAD_DATAGRAMPOOL_H
#define TOOLS_NAMER_LOAD_DATAGRAMPOOL_H

#include <cstddef>

#include "tools/namer/peer/DatagramChannel.h"

namespace peer {

enum class PoolWait { Datagram, Deadline, Failed };

class DatagramPool {
public:
    virtual ~DatagramPool() = default;
    virtual size_t Size() const = 0;
    // One datagram from socket `socket`; false when the system refused it.
    virtual bool Send(size_t socket, const Bytes& bytes, Endpoint to) = 0;
    // Waits until a datagram arrives on any socket or `deadline` passes.
    // On Datagram, `socket` says which one received it and `out.received`
    // when.  Failed means the pool cannot wait any more (after a message
    // on stderr).
    virtual PoolWait Receive(size_t& socket, Datagram& out,
                             Clock::time_point deadline) = 0;
    // Gives `socket` a fresh local port: whatever is still on its way to
    // the old port is never received.  False when no new socket could be
    // opened.
    virtual bool Renew(size_t socket) = 0;
};

}  // namespace peer

#endif
