// WideText: WideCharToMultiByte and MultiByteToWideChar on CP_UTF8.
#include "tools/namer/peer/windows/WideText.h"

#include <windows.h>

namespace peer {

// Two passes: the first call, with no buffer, gives the UTF-8 size, and the second fills a string
// of that size; a zero length or a failed size call gives an empty string.
std::string Utf8FromWide(const wchar_t* text, size_t length) {
    if (length == 0) return "";
    const int units = static_cast<int>(length);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, units, nullptr, 0,
                                          nullptr, nullptr);
    std::string out(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, units, &out[0], bytes, nullptr,
                            nullptr);
    return out;
}

// The same two passes, counting UTF-16 units; an empty text or a failed conversion gives an empty
// wstring.
std::wstring WideFromUtf8(const std::string& text) {
    if (text.empty()) return L"";
    const int bytes = static_cast<int>(text.size());
    const int units =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), bytes, nullptr, 0);
    std::wstring out(static_cast<size_t>(units > 0 ? units : 0), L'\0');
    if (units > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), bytes, &out[0], units);
    return out;
}

}  // namespace peer
