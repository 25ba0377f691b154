// PlatformStorage: room inside a wrapper object for the platform's own
// object (a mutex, an event, a thread handle), so that the wrapper headers
// include no platform header and the core never sees <windows.h> or
// <pthread.h>.  Each platform implementation places its object here, checked
// at compile time to fit; no memory is allocated.
#ifndef WIN32_PLATFORMSTORAGE_H
#define WIN32_PLATFORMSTORAGE_H

#include <stddef.h>

#include <new>

namespace rt {

template <size_t Size>
class PlatformStorage {
public:
    // Places a default-initialised T here; once, before any As<T>().
    template <typename T>
    T& Emplace() {
        static_assert(sizeof(T) <= Size,
                      "platform object does not fit its wrapper");
        static_assert(alignof(T) <= alignof(max_align_t),
                      "platform object needs a stricter alignment");
        return *new (bytes) T;
    }

    // The T that Emplace placed here.
    template <typename T>
    T& As() {
        return *reinterpret_cast<T*>(bytes);
    }

private:
    alignas(max_align_t) unsigned char bytes[Size];
};

}  // namespace rt

#endif
