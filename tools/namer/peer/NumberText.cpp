// NumberText: bounded decimal parsing.
#include "tools/namer/peer/NumberText.h"

namespace peer {

std::optional<uint32_t> ParseDecimal(const std::string& text, uint32_t limit) {
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        // Checking after each digit keeps the 64-bit value at most limit times 10 plus 9. For
        // example, with limit 255, "256" fails at its third digit, and long runs of digits fail
        // early.
        if (value > limit) return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

}  // namespace peer
