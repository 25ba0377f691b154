// ForwardedCommandLine: joining of arguments into one command line.
#include "launcher/ForwardedCommandLine.h"

#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "launcher/ArgumentList.h"

ForwardedCommandLine::ForwardedCommandLine() : text_(nullptr) {}

ForwardedCommandLine::~ForwardedCommandLine() { free(text_); }

bool ForwardedCommandLine::Build(const ArgumentList& arguments, size_t first) {
    // Dropping the old line first means a failed allocation leaves Text() null rather than a stale
    // line.
    free(text_);
    text_ = nullptr;

    size_t length = 0;
    for (size_t i = first; i < arguments.Count(); ++i) {
        // Each argument needs its characters plus one for the space after it, and the extra one at
        // the malloc is the terminator, so "a" and "bc" take 2 + 3 + 1 = 6 characters for "a bc ".
        length += wcslen(arguments[i]) + 1;
    }
    text_ = static_cast<wchar_t*>(malloc((length + 1) * sizeof(wchar_t)));
    if (text_ == nullptr) return false;

    wchar_t* end = text_;
    for (size_t i = first; i < arguments.Count(); ++i) {
        const size_t argumentLength = wcslen(arguments[i]);
        memcpy(end, arguments[i], argumentLength * sizeof(wchar_t));
        end += argumentLength;
        *end++ = L' ';
    }
    *end = L'\0';
    return true;
}
