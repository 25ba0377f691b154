// PeerText: the character checks.
#include "tools/namerd/PeerText.h"

#include <algorithm>

namespace namerd {

namespace {

// Only letters, digits, '.', '_' and '-' pass, so a name holds no blank, quote, '=' or line break.
bool IsNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
}

}  // namespace

// Refusing a leading '-' keeps a name from reading as an option when a hook puts it on a command
// line; the length check comes before the character scan.
bool IsAcceptedPeerName(std::string_view name) {
    return !name.empty() && name.size() <= PeerNameMax && name[0] != '-' &&
           std::all_of(name.begin(), name.end(), IsNameCharacter);
}

// char may be signed, but bytes from 0x80 up fail the range test either way, so non-ASCII is
// refused along with control characters.
bool IsPrintableText(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c >= 0x20 && c <= 0x7E; });
}

}  // namespace namerd
