// Scramble: alphabet positions, the generator, and both directions.
#include "namer/wire/Scramble.h"

const char ScrambleAlphabet[65] =
    "abcdefghijklmnopqrstuvwxyz0123456789_-ABCDEFGHIJKLMNOPQRSTUVWXYZ";

namespace {

const uint32_t AlphabetSize = 64;
const int32_t DigitsStart = 26;
const int32_t UnderscoreIndex = 36;
const int32_t DashIndex = 37;
const int32_t UpperStart = 38;
const uint32_t GeneratorMultiplier = 3417;
const uint32_t GeneratorIncrement = 23;
const uint32_t GeneratorMask = 0xFE0;
const uint32_t GeneratorShift = 4;

// Position in the alphabet of the shift of x by k, in either direction.
char Shifted(int32_t x, uint32_t k, bool forward) {
    // Adding AlphabetSize before subtracting keeps the unsigned sum from wrapping, since k stays
    // below 64: x 2 with k 5 backward gives 61, which is 'X'.
    const uint32_t position = forward
                                  ? static_cast<uint32_t>(x) + k
                                  : static_cast<uint32_t>(x) + AlphabetSize - k;
    return ScrambleAlphabet[position % AlphabetSize];
}

// Shifts every character of `in` after the generator was seeded, writing
// at most `room` characters to `out` and then the terminator.
void ShiftAll(const char* in, bool forward, uint32_t& state, char* out,
              uint32_t room) {
    uint32_t written = 0;
    for (; *in != 0 && written < room; ++in) {
        // A value is drawn for every input character, in or out of the alphabet, so both
        // directions stay in step; ScrambleNext gives even values, so k is an even number from 0
        // to 62.
        const uint32_t k = ScrambleNext(0, state) % AlphabetSize;
        const int32_t x = ScrambleIndex(static_cast<uint8_t>(*in));
        out[written++] = x >= 0 ? Shifted(x, k, forward) : *in;
    }
    // This writes at most out[room], so out needs room plus one bytes, which both callers leave.
    out[written] = 0;
}

}  // namespace

int32_t ScrambleIndex(uint8_t ch) {
    if (ch >= 'a' && ch <= 'z') {
        return ch - 'a';
    }
    if (ch >= '0' && ch <= '9') {
        return ch - '0' + DigitsStart;
    }
    if (ch == '_') {
        return UnderscoreIndex;
    }
    if (ch == '-') {
        return DashIndex;
    }
    if (ch >= 'A' && ch <= 'Z') {
        return ch - 'A' + UpperStart;
    }
    return -static_cast<int32_t>(ch);
}

uint32_t ScrambleNext(int32_t seed, uint32_t& state) {
    if (seed != 0) {
        // This is unsigned negation: seed 1 gives state 0xFFFFFFFF, and the step below turns it
        // into 0xFFFFF2BE, returning 42.
        state = 0u - static_cast<uint32_t>(seed);
    }
    state = state * GeneratorMultiplier + GeneratorIncrement;
    return (state & GeneratorMask) >> GeneratorShift;
}

void Descramble(const char* in, char* out, uint32_t outSize) {
    if (outSize == 0) {
        return;
    }
    // Without this, ShiftAll would start reading one byte past the terminator.
    if (*in == 0) {
        out[0] = 0;
        return;
    }
    uint32_t state = 0;
    ScrambleNext(ScrambleIndex(static_cast<uint8_t>(in[0])), state);
    ShiftAll(in + 1, false, state, out, outSize - 1);
}

void Scramble(const char* in, uint32_t seed, char* out, uint32_t outSize) {
    if (outSize == 0) {
        return;
    }
    uint32_t s = seed % AlphabetSize;
    if (s == 0) {
        s = 1;
    }
    // This stops outSize minus 2 from wrapping to a huge room.
    if (outSize == 1) {
        out[0] = 0;
        return;
    }
    out[0] = ScrambleAlphabet[s];
    uint32_t state = 0;
    // This call only seeds and advances the generator; its output is dropped, as in Descramble, so
    // the first shift is the second value drawn.
    ScrambleNext(static_cast<int32_t>(s), state);
    ShiftAll(in, true, state, out + 1, outSize - 2);
}
