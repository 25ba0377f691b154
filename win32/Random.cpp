// Random: the library's own generator, a 32-bit linear congruential
// generator whose bits 16 to 30 give r.  The low bits of such a generator
// repeat with short periods, so they are never used.
#include "win32/Random.h"

#include <atomic>

namespace rt {

namespace {

const uint32_t DefaultSeed = 1;
const uint32_t Multiplier = 1103515245u;
const uint32_t Increment = 12345u;
const double RRange = 32768.0;  // r lies in 0 .. RRange - 1

std::atomic<uint32_t> generatorState(DefaultSeed);

uint32_t NextState(uint32_t state) { return state * Multiplier + Increment; }

// The next r in 0..32767.  Each caller advances the shared state by exactly
// one step, also when several threads draw at once.
uint32_t NextR() {
    uint32_t state = generatorState.load(std::memory_order_relaxed);
    uint32_t next = NextState(state);
    while (!generatorState.compare_exchange_weak(state, next,
                                                 std::memory_order_relaxed)) {
        next = NextState(state);
    }
    return (next >> 16) & 0x7FFF;
}

}  // namespace

uint32_t Random(uint32_t n) {
    const double scaled = (NextR() / RRange) * n;
    return static_cast<uint32_t>(scaled);
}

void SeedRandom(uint32_t seed) {
    generatorState.store(seed, std::memory_order_relaxed);
}

}  // namespace rt
