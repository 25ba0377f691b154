// Fuzzes Descramble with the input, up to its first zero byte, as the
// scrambled text, into an output buffer of exactly the size the contract
// asks for and into one cut shorter (both on the heap, so that a write past
// either shows).
//
// The plain text is one character shorter than the scrambled one; a
// character outside the alphabet comes through unchanged; the cut result is
// a prefix of the full one; and scrambling the plain text again with the
// text's own seed (1 to 63) gives the scrambled text back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/Require.h"
#include "namer/wire/Scramble.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string in(reinterpret_cast<const char*>(data),
                         strnlen(reinterpret_cast<const char*>(data), size));
    const size_t plainLength = in.empty() ? 0 : in.size() - 1;

    std::vector<char> full(in.size() + 1);
    Descramble(in.c_str(), full.data(), static_cast<uint32_t>(full.size()));
    FUZZ_REQUIRE(std::strlen(full.data()) == plainLength);
    for (size_t i = 0; i < plainLength; ++i) {
        const uint8_t ch = static_cast<uint8_t>(in[i + 1]);
        if (ScrambleIndex(ch) < 0)
            FUZZ_REQUIRE(full[i] == in[i + 1]);
        else
            FUZZ_REQUIRE(ScrambleIndex(static_cast<uint8_t>(full[i])) >= 0);
    }

    std::vector<char> cut(full.size() / 2 + 1);
    Descramble(in.c_str(), cut.data(), static_cast<uint32_t>(cut.size()));
    const size_t cutLength = std::strlen(cut.data());
    FUZZ_REQUIRE(cutLength == std::min(plainLength, cut.size() - 1));
    FUZZ_REQUIRE(std::memcmp(cut.data(), full.data(), cutLength) == 0);

    const int32_t seed =
        in.empty() ? 0 : ScrambleIndex(static_cast<uint8_t>(in[0]));
    if (seed >= 1) {
        std::vector<char> again(plainLength + 2);
        Scramble(full.data(), static_cast<uint32_t>(seed), again.data(),
                 static_cast<uint32_t>(again.size()));
        FUZZ_REQUIRE(in == again.data());
    }
    return 0;
}
