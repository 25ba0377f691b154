// ArgvCommandLine: rejoining of shell arguments.
#include "launcher/posix/ArgvCommandLine.h"

#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <wctype.h>

namespace {

const size_t Invalid = static_cast<size_t>(-1);

bool NeedsQuotes(const wchar_t* argument, size_t length) {
    if (length == 0) return true;
    for (size_t i = 0; i < length; ++i) {
        if (iswspace(static_cast<wint_t>(argument[i]))) return true;
    }
    return false;
}

}  // namespace

ArgvCommandLine::ArgvCommandLine() : text_(nullptr) {}

ArgvCommandLine::~ArgvCommandLine() { free(text_); }

bool ArgvCommandLine::Build(int count, const char* const* arguments) {
    free(text_);
    text_ = nullptr;

    // Room for every argument quoted and followed by a separator.
    size_t capacity = 1;
    for (int i = 0; i < count; ++i) {
        const size_t length = mbstowcs(nullptr, arguments[i], 0);
        if (length == Invalid) return false;
        capacity += length + 3;
    }
    text_ = static_cast<wchar_t*>(malloc(capacity * sizeof(wchar_t)));
    if (text_ == nullptr) return false;

    // Each argument is converted one place to the right, leaving room for
    // an opening quote, and moved back when it needs none.
    size_t end = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0) text_[end++] = L' ';
        wchar_t* converted = text_ + end + 1;
        const size_t length =
            mbstowcs(converted, arguments[i], capacity - end - 1);
        if (NeedsQuotes(converted, length)) {
            text_[end] = L'"';
            converted[length] = L'"';
            end += length + 2;
        } else {
            memmove(text_ + end, converted, length * sizeof(wchar_t));
            end += length;
        }
    }
    text_[end] = L'\0';
    return true;
}
