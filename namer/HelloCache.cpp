// HelloCache: the per-interface pairs of cached hellos.
#include "namer/HelloCache.h"

#include <new>
#include <utility>

HelloCache::HelloCache(int32_t interfaceCount)
    : fullHellos(0), shortHellos(0), fresh(false) {
    if (interfaceCount <= 0) return;
    fullHellos = new (std::nothrow) OwningPtr<ByteArray>[interfaceCount];
    shortHellos = new (std::nothrow) OwningPtr<ByteArray>[interfaceCount];
}

HelloCache::~HelloCache() {
    delete[] fullHellos;
    delete[] shortHellos;
}

bool HelloCache::Store(int32_t i, OwningPtr<ByteArray> full,
                       OwningPtr<ByteArray> shortHello) {
    fullHellos[i] = std::move(full);
    shortHellos[i] = std::move(shortHello);
    return fullHellos[i].Get() && shortHellos[i].Get();
}
