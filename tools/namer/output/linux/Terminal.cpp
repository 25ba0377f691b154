// Terminal on Linux: termios, the window size, ANSI screen control.
#include "tools/namer/output/Terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <atomic>
#include <csignal>
#include <cstring>

namespace peer {

namespace {

constexpr const char* LeaveScreen = "\x1b[?25h\x1b[?1049l";  // cursor, main
constexpr const char* TakeScreen = "\x1b[?1049h\x1b[?25l";   // alternate
// Signals that ask the table to end; it then gives the terminal back.
constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGQUIT, SIGHUP};
// Signals that end the process at once: the terminal is given back first.
constexpr int FatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

std::atomic<bool> stopAsked{false};
// What the signal handlers need to give the terminal back (set before they
// are installed, so they read it complete).
termios savedModes{};
termios rawModes{};
volatile sig_atomic_t modesTaken = 0;

void AskToStop(int) { stopAsked = true; }

// Async-signal-safe: write(2) and tcsetattr(3) only.
void GiveBack() {
    const ssize_t ignored =
        write(STDOUT_FILENO, LeaveScreen, strlen(LeaveScreen));
    (void)ignored;
    if (modesTaken) tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
}

// Ctrl-Z: the shell gets the terminal as it was while namer is stopped,
// and the table takes it again when it continues (redrawn within a
// second).  Async-signal-safe calls only.
void Suspend(int) {
    GiveBack();
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    struct sigaction mine {};
    sigaction(SIGTSTP, &standard, &mine);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
    raise(SIGTSTP);  // stopped here until SIGCONT
    sigaction(SIGTSTP, &mine, nullptr);
    if (modesTaken) tcsetattr(STDIN_FILENO, TCSANOW, &rawModes);
    const ssize_t ignored =
        write(STDOUT_FILENO, TakeScreen, strlen(TakeScreen));
    (void)ignored;
}

// Installed with SA_RESETHAND: the signal raised again takes its default
// action (a core dump, say) once the terminal is back.
void GiveBackAndDie(int signal) {
    GiveBack();
    raise(signal);
}

void Write(const std::string& text) { WriteAll(STDOUT_FILENO, text); }

winsize Size() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
        size.ws_col = 80;
    if (size.ws_row == 0) size.ws_row = 24;
    return size;
}

void Handle(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigaction(signal, &action, nullptr);
}

}  // namespace

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

Terminal::~Terminal() {
    if (!entered_) return;
    GiveBack();
    modesTaken = 0;
    for (int signal : StopSignals) std::signal(signal, SIG_DFL);
    for (int signal : FatalSignals) std::signal(signal, SIG_DFL);
    std::signal(SIGTSTP, SIG_DFL);
}

void PrepareConsole() {}

bool IsTerminal(int fd) { return isatty(fd) == 1; }

bool Terminal::Enter() {
    if (isatty(STDOUT_FILENO) != 1) return false;
    keyboard_ =
        isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &savedModes) == 0;
    if (keyboard_) {
        // No line editing and no echo; Ctrl-C and Ctrl-\ still signal.
        rawModes = savedModes;
        rawModes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        rawModes.c_cc[VMIN] = 0;
        rawModes.c_cc[VTIME] = 0;
        keyboard_ = tcsetattr(STDIN_FILENO, TCSANOW, &rawModes) == 0;
        modesTaken = keyboard_ ? 1 : 0;
    }
    for (int signal : StopSignals) Handle(signal, AskToStop, 0);
    for (int signal : FatalSignals)
        Handle(signal, GiveBackAndDie, SA_RESETHAND | SA_NODEFER);
    Handle(SIGTSTP, Suspend, 0);
    Write(TakeScreen);
    entered_ = true;
    return true;
}

std::vector<Key> Terminal::Keys() {
    if (!keyboard_) return {};
    std::string bytes;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    char chunk[64];
    while (bytes.size() < 1024 && poll(&input, 1, 0) == 1) {
        const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) break;
        bytes.append(chunk, static_cast<size_t>(n));
    }
    return DecodeKeys(bytes);
}

bool Terminal::Interrupted() const { return stopAsked; }

size_t Terminal::Width() const { return Size().ws_col; }
size_t Terminal::Height() const { return Size().ws_row; }

}  // namespace peer
