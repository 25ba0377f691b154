// SocketSet: adding a watched socket and ordering the ready ones for reading.
#include "win32/dll/SocketSet.h"

const uint32_t SocketSet::Capacity;

void SocketSet::Add(intptr_t handle) {
    // A full set ignores any further handle, so at most 64 are ever watched.
    if (count == Capacity) return;
    for (uint32_t i = 0; i < count; ++i)
        if (handles[i] == handle) return;
    handles[count++] = handle;
}

uint32_t SocketSet::ReadOrder(const bool* readable, intptr_t* order) const {
    uint32_t readableCount = 0;
    for (uint32_t i = 0; i < count; ++i)
        if (readable[i]) order[readableCount++] = handles[i];
    // Readable {handles[0], handles[3]} gives order {handles[3], handles[0]}; with one or three
    // readable the set's order stays.
    if (readableCount == 2 && order[0] == handles[0]) {
        order[0] = order[1];
        order[1] = handles[0];
    }
    return readableCount;
}
