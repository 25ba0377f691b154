// ArgumentList: the launcher's arguments, argument 0 being the program's own
// path and arguments 1 to n split from the command line that the platform
// hands to the program.
//
// Splitting rules:
//   - whitespace is every character that iswspace() puts in the space
//     class; whitespace before an argument is skipped;
//   - an argument runs up to the first whitespace outside double quotes or
//     to the end of the line; each double quote switches between outside
//     and inside, so an unmatched one extends the argument to the end;
//   - every double quote is then dropped from the argument, so an argument
//     made only of quotes is empty;
//   - nothing else is special: there is no escape character and a backslash
//     is an ordinary character.
// Cost: two passes over the line and one malloc for the whole list (malloc
// rather than new, so that a failure comes back as null).
#ifndef LAUNCHER_ARGUMENTLIST_H
#define LAUNCHER_ARGUMENTLIST_H

#include <stddef.h>

class ArgumentList {
public:
    ArgumentList();
    ~ArgumentList();

    // Replaces the list with `modulePath` followed by the arguments of
    // `commandLine` (a null line counts as empty).  Returns false, leaving
    // the list empty, when the memory for it cannot be obtained.
    bool Build(const wchar_t* modulePath, const wchar_t* commandLine);

    size_t Count() const { return count_; }
    // Argument `index`, which must be below Count().
    const wchar_t* operator[](size_t index) const { return arguments_[index]; }

private:
    ArgumentList(const ArgumentList&) = delete;
    ArgumentList& operator=(const ArgumentList&) = delete;

    void Release();

    // One block: Count() pointers, then the characters they point at.
    wchar_t** arguments_;
    size_t count_;
};

#endif
