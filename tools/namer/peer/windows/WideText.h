// WideText: Windows' UTF-16 texts (adapter names, console input) to and
// from the UTF-8 the tool works in.
#ifndef TOOLS_NAMER_PEER_WINDOWS_WIDETEXT_H
#define TOOLS_NAMER_PEER_WINDOWS_WIDETEXT_H

#include <string>

namespace peer {

// `length` UTF-16 units from `text` as UTF-8; an unpaired surrogate
// becomes U+FFFD.
std::string Utf8FromWide(const wchar_t* text, size_t length);
std::wstring WideFromUtf8(const std::string& text);

}  // namespace peer

#endif
