// ArgumentList: splitting of the command line into arguments.
#include "launcher/ArgumentList.h"

#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <wctype.h>

namespace {

bool IsSpace(wchar_t c) { return iswspace(static_cast<wint_t>(c)) != 0; }

// Walks `line` by the splitting rules.  Adds the number of arguments found
// to `count` and the characters they need, terminators included, to
// `length`.  When `arguments` and `text` are given it also stores each
// argument at text[length] and points arguments[count] at it, so that the
// measuring pass and the filling pass cannot disagree.
void Split(const wchar_t* line, wchar_t** arguments, wchar_t* text,
           size_t& count, size_t& length) {
    const wchar_t* at = line;
    for (;;) {
        while (*at != L'\0' && IsSpace(*at)) ++at;
        if (*at == L'\0') return;
        if (arguments) arguments[count] = text + length;
        bool insideQuotes = false;
        for (; *at != L'\0' && (insideQuotes || !IsSpace(*at)); ++at) {
            if (*at == L'"') {
                insideQuotes = !insideQuotes;
                continue;
            }
            if (text) text[length] = *at;
            ++length;
        }
        if (text) text[length] = L'\0';
        ++length;
        ++count;
    }
}

}  // namespace

ArgumentList::ArgumentList() : arguments_(nullptr), count_(0) {}

ArgumentList::~ArgumentList() { Release(); }

void ArgumentList::Release() {
    free(arguments_);
    arguments_ = nullptr;
    count_ = 0;
}

bool ArgumentList::Build(const wchar_t* modulePath,
                         const wchar_t* commandLine) {
    Release();
    if (commandLine == nullptr) commandLine = L"";

    const size_t pathLength = wcslen(modulePath) + 1;
    size_t count = 1;
    size_t length = pathLength;
    Split(commandLine, nullptr, nullptr, count, length);

    const size_t pointerBytes = count * sizeof(wchar_t*);
    char* block =
        static_cast<char*>(malloc(pointerBytes + length * sizeof(wchar_t)));
    if (block == nullptr) return false;

    arguments_ = reinterpret_cast<wchar_t**>(block);
    wchar_t* text = reinterpret_cast<wchar_t*>(block + pointerBytes);
    memcpy(text, modulePath, pathLength * sizeof(wchar_t));
    arguments_[0] = text;
    count_ = 1;
    length = pathLength;
    Split(commandLine, arguments_, text, count_, length);
    return true;
}
