// ArgvCommandLine: turns the arguments that a Unix shell already split back
// into one wide command line of the kind Windows hands to a program, so
// that the launcher splits it again as it would on Windows.
//
// Arguments are converted from the locale's multibyte encoding and joined
// with single spaces.  An argument that is empty or holds whitespace is put
// between double quotes so that it stays one argument; any double quote
// inside an argument is kept as it is and then groups or vanishes exactly
// as on Windows (the launcher's splitting has no escape character).
#ifndef LAUNCHER_POSIX_ARGVCOMMANDLINE_H
#define LAUNCHER_POSIX_ARGVCOMMANDLINE_H

class ArgvCommandLine {
public:
    ArgvCommandLine();
    ~ArgvCommandLine();

    // Joins arguments[0] to arguments[count - 1].  False, leaving the line
    // unset, when an argument is not valid in the locale's encoding or the
    // memory cannot be obtained.
    bool Build(int count, const char* const* arguments);

    // The joined line; valid after a successful Build.
    const wchar_t* Text() const { return text_; }

private:
    ArgvCommandLine(const ArgvCommandLine&) = delete;
    ArgvCommandLine& operator=(const ArgvCommandLine&) = delete;

    wchar_t* text_;
};

#endif
