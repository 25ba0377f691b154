// Terminal: termios, window size and ANSI screen control.
#include "tools/namer/output/Terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <atomic>
#include <csignal>

namespace peer {

namespace {

std::atomic<bool> stopAsked{false};

void AskToStop(int) { stopAsked = true; }

void Write(const std::string& text) { WriteAll(STDOUT_FILENO, text); }

winsize Size() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
        size.ws_col = 80;
    if (size.ws_row == 0) size.ws_row = 24;
    return size;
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
    Write("\x1b[?25h\x1b[?1049l");  // cursor back, main screen back
    if (keyboard_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

bool Terminal::Enter() {
    if (isatty(STDOUT_FILENO) != 1) return false;
    keyboard_ =
        isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &saved_) == 0;
    if (keyboard_) {
        termios raw = saved_;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        keyboard_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    }
    struct sigaction action {};
    action.sa_handler = AskToStop;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    Write("\x1b[?1049h\x1b[?25l");  // alternate screen, no cursor
    entered_ = true;
    return true;
}

std::optional<char> Terminal::Key() {
    if (!keyboard_) return std::nullopt;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    char key = 0;
    if (poll(&input, 1, 0) != 1 || read(STDIN_FILENO, &key, 1) != 1)
        return std::nullopt;
    return key;
}

bool Terminal::Interrupted() const { return stopAsked; }

size_t Terminal::Width() const { return Size().ws_col; }
size_t Terminal::Height() const { return Size().ws_row; }

void Terminal::Draw(const std::vector<std::string>& lines) {
    std::string screen = "\x1b[H";
    const size_t height = Height();
    for (size_t i = 0; i < lines.size() && i < height; ++i) {
        screen += lines[i];
        screen += "\x1b[K";
        if (i + 1 < height) screen += "\r\n";
    }
    screen += "\x1b[J";
    Write(screen);
}

}  // namespace peer
