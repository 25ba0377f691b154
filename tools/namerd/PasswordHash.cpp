// PasswordHash: crypt_gensalt_rn and crypt_rn with a private work area that
// is wiped after use, since it holds material derived from the password.
#include "tools/namerd/PasswordHash.h"

#include <crypt.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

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
    if (!crypt_gensalt_rn(nullptr, 0, nullptr, 0, salt, sizeof salt))
        return std::nullopt;
    return HashWithSetting(password, salt);
}

std::optional<std::string> HashWithSetting(const char* password,
                                           const std::string& setting) {
    CryptWorkArea work;
    const char* hash =
        crypt_rn(password, setting.c_str(), work.data.get(), sizeof *work.data);
    if (!hash) return std::nullopt;
    return std::string(hash);
}

bool PasswordMatches(const char* password, const std::string& hash) {
    const std::optional<std::string> computed = HashWithSetting(password, hash);
    return computed && EqualInConstantTime(*computed, hash);
}

std::string MethodAndCost(std::string_view hash) {
    std::vector<std::string_view> fields;
    for (size_t start = 0;;) {
        const size_t end = hash.find('$', start);
        fields.push_back(hash.substr(
            start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    // "$id$...$salt$hash" ends in salt and hash; bcrypt ("$2b$12$<salt
    // and hash>") joins the two in one field.
    const bool bcrypt =
        fields.size() > 1 && !fields[1].empty() && fields[1][0] == '2';
    const size_t kept =
        fields.size() >= 3 ? fields.size() - (bcrypt ? 1 : 2) : 0;
    std::string part;
    for (size_t i = 0; i < kept; ++i) part.append(fields[i]).append("$");
    return part;
}

bool IsAcceptedHash(std::string_view hash) {
    const std::string text(hash);
    if (text.size() < 4 || text[0] != '$' ||
        crypt_checksalt(text.c_str()) != CRYPT_SALT_OK)
        return false;
    const size_t lastDollar = text.rfind('$');
    return std::count(text.begin(), text.end(), '$') >= 3 &&
           lastDollar + 1 < text.size();
}

bool EqualInConstantTime(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    for (size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

}  // namespace namerd
