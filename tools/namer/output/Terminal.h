// Terminal: the screen and keyboard of `watch --table`: keys read one by
// one without echo, the table drawn on the alternate screen, and both
// given back as they were when the table ends (also after Ctrl-C, which
// only asks the table to end).
#ifndef TOOLS_NAMER_OUTPUT_TERMINAL_H
#define TOOLS_NAMER_OUTPUT_TERMINAL_H

#include <optional>
#include <string>
#include <vector>

#include <termios.h>

namespace peer {

// Writes all of `text` to `fd` by write(2), which a signal handler may
// call; false when a write failed.
bool WriteAll(int fd, const std::string& text);

class Terminal {
public:
    Terminal() = default;
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Takes the terminal on stdout (and the keyboard on stdin when that is
    // a terminal too).  False when stdout is not a terminal.
    bool Enter();
    // A key pressed since the last call, if any.
    std::optional<char> Key();
    // Whether Ctrl-C (SIGINT) or SIGTERM asked to stop.
    bool Interrupted() const;
    size_t Width() const;
    size_t Height() const;
    // Replaces the screen with `lines` (at most Height() of them).
    void Draw(const std::vector<std::string>& lines);

private:
    bool entered_ = false;
    bool keyboard_ = false;
    termios saved_{};
};

}  // namespace peer

#endif
