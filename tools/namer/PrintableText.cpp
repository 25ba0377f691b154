// PrintableText: escaping of untrusted text for terminal output.
#include "tools/namer/PrintableText.h"

#include <cstdio>

namespace peer {

// Backslashes are doubled first, so a raw byte 0x1B, printed "\x1b", can't be confused with the
// literal text "\x1b", printed "\\x1b"; escaped[5] fits four characters and the terminator.
std::string PrintableText(const std::string& raw) {
    std::string out;
    out.reserve(raw.size());
    for (char c : raw) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte == '\\') {
            out += "\\\\";
        } else if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        }
    }
    return out;
}

// Quotes are escaped after PrintableText has doubled every backslash, so a raw quote becomes \"
// without ambiguity.
std::string QuotedText(const std::string& raw) {
    std::string out = "\"";
    for (char c : PrintableText(raw)) {
        if (c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace peer
