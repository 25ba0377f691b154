// Scramble: the reversible character scrambling with which a peer protects
// the user name and password it sends (the device only descrambles).
//
// Each scrambled text carries its own seed in its first character, an
// alphabet character whose position is the seed (1 to 63).  Every following
// character is shifted within the 64-character alphabet by a value from a
// small linear congruential generator; characters outside the alphabet pass
// through unchanged but still advance the generator.  The scrambled text is
// one character longer than the plain text.
//
//   plain:      u  s  e  r          (alphabet positions x)
//   scrambled:  S  c1 c2 c3 c4      S = alphabet[seed],
//                                   ci = alphabet[(x + ScrambleNext(0)) % 64]
//
// This protects against casual reading only: anyone who knows the scheme
// reads the text back.
#ifndef NAMER_WIRE_SCRAMBLE_H
#define NAMER_WIRE_SCRAMBLE_H

#include <stdint.h>

// "a".."z" "0".."9" "_" "-" "A".."Z": position 0 is 'a', 63 is 'Z'.
extern const char ScrambleAlphabet[65];

// The character's position in ScrambleAlphabet, or -ch for any other byte
// (0 for the terminator, negative for the rest).
int32_t ScrambleIndex(uint8_t ch);

// Advances the generator: a non-zero seed first sets state to -seed, then
// state = state * 3417 + 23 (modulo 2^32).  Returns (state & 0xFE0) >> 4, an
// even number from 0 to 254.
uint32_t ScrambleNext(int32_t seed, uint32_t& state);

// Writes the plain text of the zero-terminated scrambled text `in` into
// `out`, at most outSize bytes including the terminator; a text that does
// not fit is cut.  The full result needs as many bytes as `in` has
// characters (1 for an empty `in`).  A text whose first character is 'a'
// (seed 0, which Scramble never produces) is read from generator state 0.
void Descramble(const char* in, char* out, uint32_t outSize);

// The peer's side: writes the scrambled form of the zero-terminated `in`
// into `out`, at most outSize bytes including the terminator (cut when it
// does not fit; the full result needs the length of `in` plus 2).  `seed`
// may be any number, typically a millisecond tick count: it is taken
// modulo 64, and 0 becomes 1.
void Scramble(const char* in, uint32_t seed, char* out, uint32_t outSize);

#endif
