// TerminalInput: /dev/tty, termios without ECHO, and handlers that put the
// echo back before the signal does what it would have done.
#include "tools/namer/cli/TerminalInput.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#include <csignal>
#include <iterator>

#include "tools/namer/output/Terminal.h"

namespace peer {

namespace {

constexpr size_t LongestLine = 4096;
constexpr int Restoring[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The terminal as it was, for the handler.
int echoTerminal = -1;
termios echoSaved{};

void RestoreAndResignal(int number) {
    tcsetattr(echoTerminal, TCSAFLUSH, &echoSaved);
    const char newline = '\n';
    (void)!write(echoTerminal, &newline, 1);
    signal(number, SIG_DFL);
    raise(number);
}

// The echo off on `fd` while it lives, and back on (also at a signal).
class EchoOff {
public:
    explicit EchoOff(int fd) {
        if (tcgetattr(fd, &echoSaved) != 0) return;
        echoTerminal = fd;
        struct sigaction action {};
        action.sa_handler = RestoreAndResignal;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < std::size(Restoring); ++i)
            sigaction(Restoring[i], &action, &previous_[i]);
        termios quiet = echoSaved;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        quiet.c_lflag |= ECHONL;
        active_ = tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff() {
        if (echoTerminal < 0) return;
        tcsetattr(echoTerminal, TCSAFLUSH, &echoSaved);
        for (size_t i = 0; i < std::size(Restoring); ++i)
            sigaction(Restoring[i], &previous_[i], nullptr);
        echoTerminal = -1;
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;
    bool Active() const { return active_; }

private:
    struct sigaction previous_[std::size(Restoring)]{};
    bool active_ = false;
};

// One line from `fd`, a byte at a time (the terminal hands over a line at
// once anyway); nothing at end of input, a failed read or a signal.
std::optional<std::string> ReadLine(int fd) {
    std::string line;
    char byte = 0;
    for (;;) {
        const ssize_t n = read(fd, &byte, 1);
        if (n != 1) return std::nullopt;
        if (byte == '\n') return line;
        if (line.size() < LongestLine) line += byte;
    }
}

}  // namespace

bool StdinIsTerminal() { return isatty(STDIN_FILENO) == 1; }

std::optional<std::string> ReadTerminalLine(const std::string& prompt,
                                            bool echo) {
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> line;
    {
        EchoOff quiet(echo ? -1 : fd);
        if ((echo || quiet.Active()) && WriteAll(fd, prompt))
            line = ReadLine(fd);
    }
    close(fd);
    return line;
}

}  // namespace peer
