// ServeSessions: random identifiers and tokens, kept in memory.
#include "tools/namer/web/ServeSessions.h"

#include <random>

namespace web {

// Generates random hex tokens, compares secrets without stopping at the first difference, and
// keeps session identifiers with their CSRF tokens in a map held to MaxSessions entries, dropping
// the oldest first.
std::string RandomToken() {
    static std::mutex mutex;
    static std::random_device source;  // getrandom(2); rand_s on Windows
    static const char Digits[] = "0123456789abcdef";
    std::lock_guard<std::mutex> lock(mutex);
    std::string token;
    for (int i = 0; i < 4; ++i) {
        uint32_t word = source();
        // Eight hex digits per 32-bit word, lowest nibble first; four words give 32 digits.
        for (int j = 0; j < 8; ++j, word >>= 4) token += Digits[word & 15];
    }
    return token;
}

bool SameSecret(const std::string& a, const std::string& b) {
    unsigned char differ = a.size() == b.size() ? 0 : 1;
    for (size_t i = 0; i < a.size(); ++i)
        differ |= static_cast<unsigned char>(a[i] ^ b[i % (b.size() + 1)]);
    return differ == 0;
}

std::string ServeSessions::Open() {
    const std::string id = RandomToken();
    std::lock_guard<std::mutex> lock(mutex_);
    // Eviction follows opening order, first in first out, not last use.
    if (order_.size() >= MaxSessions) {
        csrf_.erase(order_.front());
        order_.pop_front();
    }
    csrf_[id] = RandomToken();
    order_.push_back(id);
    return id;
}

std::optional<std::string> ServeSessions::Csrf(const std::string& id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = csrf_.find(id);
    if (found == csrf_.end()) return std::nullopt;
    return found->second;
}

}  // namespace web
