// ForwardedCommandLine: the command line handed to a newly started
// application, made of the launcher's own arguments from a given position
// on, each followed by one space.
//
// The arguments are joined as the splitting left them: quotes that grouped
// an argument are gone and are not put back, so an argument holding spaces
// reaches the application as several words.  No argument gives an empty
// line; otherwise the line ends with a space.
#ifndef LAUNCHER_FORWARDEDCOMMANDLINE_H
#define LAUNCHER_FORWARDEDCOMMANDLINE_H

#include <stddef.h>

class ArgumentList;

class ForwardedCommandLine {
public:
    ForwardedCommandLine();
    ~ForwardedCommandLine();

    // Joins arguments[first] to the last argument.  Returns false, leaving
    // the line unset, when the memory for it cannot be obtained.
    bool Build(const ArgumentList& arguments, size_t first);

    // The joined line; valid after a successful Build.
    const wchar_t* Text() const { return text_; }

private:
    ForwardedCommandLine(const ForwardedCommandLine&) = delete;
    ForwardedCommandLine& operator=(const ForwardedCommandLine&) = delete;

    wchar_t* text_;
};

#endif
