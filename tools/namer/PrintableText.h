// PrintableText: texts that come from the network made safe for a
// terminal.  Device texts, names and service names are whatever a device
// sent; printing them raw would let it move the cursor or change the
// terminal's settings.
#ifndef NAMER_TOOL_PRINTABLETEXT_H
#define NAMER_TOOL_PRINTABLETEXT_H

#include <string>

namespace peer {

// Printable ASCII stays; a backslash becomes "\\"; every other byte
// (controls, DEL, bytes of 0x80 and above) becomes "\xNN".
std::string PrintableText(const std::string& raw);

// PrintableText in double quotes, a quote inside as \".
std::string QuotedText(const std::string& raw);

}  // namespace peer

#endif
