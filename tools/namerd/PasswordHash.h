// PasswordHash: salted password hashes through libcrypt, and their check.
//
// Cost: making or checking a hash runs the hash method once on purpose
// slowly (yescrypt at libcrypt's default cost takes tens of milliseconds and
// a few megabytes), so that guessing passwords from a stolen users file is
// expensive.
#ifndef NAMERD_PASSWORDHASH_H
#define NAMERD_PASSWORDHASH_H

#include <optional>
#include <string>
#include <string_view>

namespace namerd {

// A new hash of `password` with a fresh random salt, by libcrypt's
// preferred method (yescrypt "$y$" on Debian); empty on failure.
std::optional<std::string> MakePasswordHash(const char* password);

// The hash of `password` made with the method, cost and salt of
// `setting` (a complete hash or its "$id$[params$]salt" part); empty on
// failure.  Costs one hash computation of that method.
std::optional<std::string> HashWithSetting(const char* password,
                                           const std::string& setting);

// True when hashing `password` with the settings of `hash` gives `hash`;
// the two hash texts are compared in constant time.
bool PasswordMatches(const char* password, const std::string& hash);

// The method and cost part of a hash, where its text keeps them apart from
// the salt: "$y$j9T$", "$6$rounds=10000$", "$6$", "$2b$12$".  Hashes with
// equal parts cost the same to check.
std::string MethodAndCost(std::string_view hash);

// True for a complete hash ("$id$[params$]salt$hash") of a method that
// libcrypt rates as current; false for clear text, legacy methods (DES,
// MD5), unknown methods and a bare salt.
bool IsAcceptedHash(std::string_view hash);

// Equal length and equal bytes, in a time that depends on the length only.
bool EqualInConstantTime(std::string_view a, std::string_view b);

}  // namespace namerd

#endif
