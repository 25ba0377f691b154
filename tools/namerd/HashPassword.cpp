// HashPassword: password entry without echo, and the users-file line.
#include "tools/namerd/HashPassword.h"

#include <signal.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "tools/namerd/PasswordHash.h"
#include "tools/namerd/UsersFile.h"

namespace namerd {

namespace {

// The terminal settings to put back, also when a signal ends the program
// while echo is off.
struct termios savedTerminal;

void RestoreTerminalAndDie(int signal) {
    tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    ::signal(signal, SIG_DFL);
    raise(signal);
}

// Echo off on the terminal for the lifetime of the object.
class EchoOff {
public:
    EchoOff() {
        if (tcgetattr(STDIN_FILENO, &savedTerminal) != 0) return;
        struct sigaction restore;
        memset(&restore, 0, sizeof restore);
        restore.sa_handler = RestoreTerminalAndDie;
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            sigaction(signal, &restore, nullptr);
        struct termios quiet = savedTerminal;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        active_ = tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0;
    }
    ~EchoOff() {
        if (active_) tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    }

private:
    bool active_ = false;
};

// One line without its line end into `buffer`; false at end of input
// before any byte.  Bytes beyond the buffer are read and dropped, and make
// `tooLong` true.
bool ReadLine(char* buffer, size_t size, bool& tooLong) {
    size_t length = 0;
    bool any = false;
    tooLong = false;
    char c;
    ssize_t got;
    while ((got = read(STDIN_FILENO, &c, 1)) == 1 ||
           (got < 0 && errno == EINTR)) {
        if (got < 0) continue;
        any = true;
        if (c == '\n') break;
        if (length + 1 < size)
            buffer[length++] = c;
        else
            tooLong = true;
    }
    if (length > 0 && buffer[length - 1] == '\r') --length;
    buffer[length] = '\0';
    return any;
}

}  // namespace

int RunHashPassword(const std::string& user) {
    if (!IsValidUserName(user)) {
        std::fprintf(stderr,
                     "namerd: --hash-password: a user name needs 1 to %zu "
                     "characters, no ':' "
                     "and no control characters\n",
                     UserNameMax);
        return 2;
    }
    char password[PasswordMax + 2];
    bool tooLong = false;
    bool gotLine = false;
    if (isatty(STDIN_FILENO)) {
        std::fprintf(stderr, "Password for %s: ", user.c_str());
        EchoOff quiet;
        gotLine = ReadLine(password, sizeof password, tooLong);
        std::fprintf(stderr, "\n");
    } else {
        gotLine = ReadLine(password, sizeof password, tooLong);
    }
    const size_t length = strlen(password);
    const std::string tooLongText = "the password is longer than " +
                                    std::to_string(PasswordMax) + " characters";
    const char* problem = !gotLine || length == 0 ? "no password given on stdin"
                          : tooLong || length > PasswordMax
                              ? tooLongText.c_str()
                              : nullptr;
    const std::optional<std::string> hash =
        problem ? std::nullopt : MakePasswordHash(password);
    explicit_bzero(password, sizeof password);
    if (problem) {
        std::fprintf(stderr, "namerd: --hash-password: %s\n", problem);
        return 2;
    }
    if (!hash) {
        std::fprintf(stderr, "namerd: --hash-password: hashing failed\n");
        return 1;
    }
    std::printf("%s:%s\n", user.c_str(), hash->c_str());
    return 0;
}

}  // namespace namerd
