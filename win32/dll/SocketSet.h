// SocketSet: the sockets that the transport's readiness wait watches, as the
// platforms' own socket sets hold them: a count and room for 64 handles, in
// the order they were added.  Handles are kept as intptr_t so that this
// header needs no platform header; each platform builds its own wait list
// from the handles.
#ifndef WIN32_DLL_SOCKETSET_H
#define WIN32_DLL_SOCKETSET_H

#include <stdint.h>

// The handle of a socket that does not exist (-1 on POSIX, INVALID_SOCKET
// on Windows).
const intptr_t NoSocket = -1;

struct SocketSet {
    static const uint32_t Capacity = 64;

    uint32_t count;
    intptr_t handles[Capacity];

    SocketSet() : count(0) {}

    // Watches `handle` too, unless it is already watched or the set is full.
    void Add(intptr_t handle);
    void Clear() { count = 0; }

    // The order in which to read the sockets that a readiness wait found
    // readable (readable[i] tells about handles[i]; `count` flags): when
    // exactly two are readable and the first of them is handles[0] (the
    // port-1069 socket), the second one comes first, otherwise they come in
    // the order of the set.  Writes their handles to `order` (room for
    // Capacity) and returns how many there are, 0 when none.
    uint32_t ReadOrder(const bool* readable, intptr_t* order) const;
};

#endif
