// WipeBytes: overwrites memory that held secrets (clear-text credentials).
#ifndef NAMER_UTIL_WIPEBYTES_H
#define NAMER_UTIL_WIPEBYTES_H

#include <stddef.h>

// Zeroes `size` bytes through volatile stores, which the optimiser may not
// drop even though nothing reads the bytes afterwards.
inline void WipeBytes(void* bytes, size_t size) {
    volatile unsigned char* byte = static_cast<volatile unsigned char*>(bytes);
    for (size_t i = 0; i < size; ++i) byte[i] = 0;
}

#endif
