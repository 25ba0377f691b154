// PasswordHash: crypt_gensalt_rn and crypt_rn with a private work area that
// is wiped after use, since it holds material derived from the password.
#include "tools/namerd/PasswordHash.h"

#include <crypt.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace namerd {

namespace {

// crypt_data is large (about 32 KiB): on the heap, zeroed before the first
// use as libcrypt asks, and wiped before it is freed.
struct CryptWorkArea {
    std::unique_ptr<crypt_data> data = std::make_unique<crypt_data>();
    ~CryptWorkArea() { explicit_bzero(data.get(), sizeof *data); }
};

}  // namespace

std::optional<std::string> MakePasswordHash(const char* password) {
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    if (!crypt_gensalt_rn(nullptr, 0, nullptr, 0, salt, sizeof salt)) return std::nullopt;
    CryptWorkArea work;
    const char* hash = crypt_rn(password, salt, work.data.get(), sizeof *work.data);
    if (!hash) return std::nullopt;
    return std::string(hash);
}

bool PasswordMatches(const char* password, const std::string& hash) {
    CryptWorkArea work;
    const char* computed = crypt_rn(password, hash.c_str(), work.data.get(), sizeof *work.data);
    return computed && EqualInConstantTime(computed, hash);
}

bool IsAcceptedHash(std::string_view hash) {
    const std::string text(hash);
    if (text.size() < 4 || text[0] != '$' || crypt_checksalt(text.c_str()) != CRYPT_SALT_OK)
        return false;
    const size_t lastDollar = text.rfind('$');
    return std::count(text.begin(), text.end(), '$') >= 3 && lastDollar + 1 < text.size();
}

bool EqualInConstantTime(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    for (size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

}  // namespace namerd
