// Terminal: the screen and keyboard of `watch --table`: keys read without
// echo and decoded (arrows, PgUp/PgDn, Home/End, Enter, Esc, Backspace,
// printable characters), the table drawn on the alternate screen, and
// both given back as they were when the table ends: on return, after
// Ctrl-C, Ctrl-\, SIGTERM or SIGHUP (which only ask the table to end), on
// a crash (SIGSEGV, SIGABRT and the like, which restore and then die), and
// while Ctrl-Z holds the process stopped.
#ifndef TOOLS_NAMER_OUTPUT_TERMINAL_H
#define TOOLS_NAMER_OUTPUT_TERMINAL_H

#include <string>
#include <vector>

namespace peer {

enum class KeyName {
    Text,  // a printable ASCII character, in Key::text
    Enter,
    Escape,
    Backspace,
    Up,
    Down,
    PageUp,
    PageDown,
    Home,
    End,
};

struct Key {
    KeyName name = KeyName::Text;
    char text = 0;
};

// The keys in `bytes` as a terminal sends them (VT100 and xterm forms of
// the cursor and paging keys).  An Esc that ends `bytes` is the Esc key;
// sequences and bytes that name no key above are skipped.
std::vector<Key> DecodeKeys(const std::string& bytes);

// Writes all of `text` to `fd` by write(2), which a signal handler may
// call; false when a write failed.
bool WriteAll(int fd, const std::string& text);

// Readies the console for the tool's output, once at start: on Windows
// UTF-8, the virtual-terminal mode of stdout and stderr (escape sequences
// for colours and the live table) and untranslated line ends; nothing on
// Linux.
void PrepareConsole();

// Whether `fd` (0, 1 or 2) is a terminal that takes the table's escape
// sequences; on Windows a console whose virtual-terminal mode could be
// set (otherwise output is plain, as into a file).
bool IsTerminal(int fd);

class Terminal {
public:
    Terminal() = default;
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Takes the terminal on stdout (and the keyboard on stdin when that is
    // a terminal too).  False when stdout is not a terminal.
    bool Enter();
    // The keys pressed since the last call.
    std::vector<Key> Keys();
    // Whether Ctrl-C (SIGINT), Ctrl-\ (SIGQUIT), SIGTERM or SIGHUP asked
    // to stop.
    bool Interrupted() const;
    size_t Width() const;
    size_t Height() const;
    // Replaces the screen with `lines` (at most Height() of them).
    void Draw(const std::vector<std::string>& lines);

private:
    bool entered_ = false;
    bool keyboard_ = false;
};

}  // namespace peer

#endif
