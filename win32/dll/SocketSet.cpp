// SocketSet: adding a watched socket and choosing which ready one to read.
#include "win32/dll/SocketSet.h"

const uint32_t SocketSet::kCapacity;

void SocketSet::Add(intptr_t handle) {
    if (count == kCapacity) return;
    for (uint32_t i = 0; i < count; ++i)
        if (handles[i] == handle) return;
    handles[count++] = handle;
}

int SocketSet::ChooseReadable(const bool* readable) const {
    int first = -1;
    int second = -1;
    uint32_t readableCount = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (!readable[i]) continue;
        ++readableCount;
        if (first < 0)
            first = static_cast<int>(i);
        else if (second < 0)
            second = static_cast<int>(i);
    }
    if (readableCount == 2 && first == 0) return second;
    return first;
}
