// PrintableText: texts that come from the network made safe for a
// terminal.  Device texts, names and service names are whatever a device
// sent; printing them raw would let it move the cursor or change the
// terminal's settings.
#ifndef TOOLS_NAMER_PEER_PRINTABLETEXT_H
#define TOOLS_NAMER_PEER_PRINTABLETEXT_H

#include <optional>
#include <string>

namespace peer {

// Printable ASCII stays; a backslash becomes "\\"; every other byte
// (controls, DEL, bytes of 0x80 and above) becomes "\xNN".
std::string PrintableText(const std::string& raw);

// The text PrintableText was made from: "\\" and "\xNN" read back, any
// other byte as it is.  Nothing for a backslash that starts neither.
std::optional<std::string> UnescapeText(const std::string& printable);

// PrintableText in double quotes, a quote inside as \".
std::string QuotedText(const std::string& raw);

}  // namespace peer

#endif
