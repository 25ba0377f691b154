// Random: the library's random delays.
//
// A small linear congruential generator of its own yields r in 0..32767;
// Random(n) scales it as truncate((r / 32768.0) * n).  The generator starts
// from a fixed seed until SeedRandom is called.  Both functions may be
// called from any thread; concurrent callers each get a distinct step of the
// sequence.  Not for anything that needs unpredictability.
#ifndef WIN32_RANDOM_H
#define WIN32_RANDOM_H

#include <stdint.h>

namespace rt {

// A value in 0 .. n - 1 for n >= 1; 0 for n = 0.  With only 32768 distinct
// values of r, n above 32768 leaves gaps in the range.
uint32_t Random(uint32_t n);

// Restarts the sequence from `seed`; the same seed gives the same sequence.
void SeedRandom(uint32_t seed);

}  // namespace rt

#endif
