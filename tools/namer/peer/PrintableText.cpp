// PrintableText: escaping of untrusted text for terminal output.
#include "tools/namer/peer/PrintableText.h"

#include <cctype>
#include <cstdio>

namespace peer {

// Output is never shorter than the input: a printable byte stays one byte, a backslash becomes two
// and any other byte four, so the byte 0x1B followed by 'A' gives the five characters \x1bA.
std::string PrintableText(const std::string& raw) {
    std::string out;
    out.reserve(raw.size());
    for (char c : raw) {
        // Compared as unsigned so that bytes of 0x80 and above take the escape branch instead of
        // passing as negative chars.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte == '\\') {
            out += "\\\\";
        } else if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            // Five bytes hold the backslash, the 'x', two lowercase hex digits and the terminator
            // that snprintf writes.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        }
    }
    return out;
}

// A sequence starts only at a backslash, and hex digits of either case are accepted. Any other
// backslash sequence, including one cut off at the end, makes the whole result nothing.
std::optional<std::string> UnescapeText(const std::string& printable) {
    std::string raw;
    for (size_t i = 0; i < printable.size(); ++i) {
        if (printable[i] != '\\') {
            raw += printable[i];
        } else if (i + 1 < printable.size() && printable[i + 1] == '\\') {
            raw += '\\';
            ++i;
        } else if (i + 3 < printable.size() && printable[i + 1] == 'x' &&
                   std::isxdigit(
                       static_cast<unsigned char>(printable[i + 2])) &&
                   std::isxdigit(
                       static_cast<unsigned char>(printable[i + 3]))) {
            raw += static_cast<char>(
                std::stoi(printable.substr(i + 2, 2), nullptr, 16));
            // Skips the 'x' and both digits; the loop's ++i then steps past the backslash.
            i += 3;
        } else {
            return std::nullopt;
        }
    }
    return raw;
}

// Quotes are escaped after PrintableText has already doubled every backslash, so the result reads
// without ambiguity from left to right.
std::string QuotedText(const std::string& raw) {
    std::string out = "\"";
    for (char c : PrintableText(raw)) {
        if (c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace peer
