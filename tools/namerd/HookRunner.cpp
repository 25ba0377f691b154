// HookRunner: fork, execve and a polled wait.
//
// Between fork and execve the child of a multi-threaded process may only
// make async-signal-safe calls, so every string and array it uses is built
// before the fork.
#include "tools/namerd/HookRunner.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>

#include "namer/wire/Protocol.h"

namespace namerd {

namespace {

std::vector<char*> PointerArray(const std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (const std::string& text : texts)
        pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// The descriptor named by a /proc/self/fd entry; -1 for "." and "..".
int DescriptorOf(const char* name) {
    if (*name == '\0') return -1;
    int value = 0;
    for (; *name; ++name) {
        if (*name < '0' || *name > '9' || value > 100000000) return -1;
        value = value * 10 + (*name - '0');
    }
    return value;
}

// Marks every descriptor from 3 up close-on-exec, in the child between
// fork and exec (so async-signal-safe calls only).  close_range does it in
// one call from Linux 5.11 on; older kernels refuse it, and then the
// descriptors listed in /proc/self/fd are marked one by one, or, without
// /proc, every number below `limit`.  Cost of the fallbacks: one fcntl per
// open descriptor, or per number below the limit.
bool MarkCloseOnExecFrom3(int limit) {
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return true;
    const int listing =
        open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) {
        for (int fd = 3; fd < limit; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
        return true;
    }
    alignas(dirent64) char entries[4096];
    ssize_t got;
    bool marked = true;
    while ((got = getdents64(listing, entries, sizeof entries)) > 0) {
        for (ssize_t at = 0; at < got;) {
            const dirent64* entry =
                reinterpret_cast<const dirent64*>(entries + at);
            const int fd = DescriptorOf(entry->d_name);
            if (fd > 2 && fd != listing && fcntl(fd, F_SETFD, FD_CLOEXEC) != 0)
                marked = false;
            at += entry->d_reclen;
        }
    }
    close(listing);
    return marked && got == 0;
}

// The highest descriptor number a process may have, plus one, capped so
// that the last fallback above stays quick.
int DescriptorLimit() {
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
    return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 20));
}

// The child's side: set up the process and exec; on failure report errno
// through `errorPipe` (closed on a successful exec) and exit.
[[noreturn]] void BecomeHook(const char* path, char* const* argv,
                             char* const* envp, int errorPipe,
                             int descriptorLimit) {
    setpgid(0, 0);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction defaults;
    std::memset(&defaults, 0, sizeof defaults);
    defaults.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        sigaction(signal, &defaults, nullptr);

    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0 && dup2(devNull, STDIN_FILENO) >= 0 &&
        dup2(STDERR_FILENO, STDOUT_FILENO) >= 0 &&
        MarkCloseOnExecFrom3(descriptorLimit))
        execve(path, argv, envp);
    const int error = errno;
    if (write(errorPipe, &error, sizeof error) != sizeof error) {
        // Nothing more to tell: the parent then sees exit status 127.
    }
    _exit(127);
}

// How often a running hook is checked for its end.  Cost: one waitpid call
// per interval while a hook runs; the end is seen at most this late.
constexpr auto PollInterval = std::chrono::milliseconds(5);

// Waits for `pid` to end for at most `timeout`; its wait status, or none
// when it still runs.
std::optional<int> WaitForExit(pid_t pid, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid) return status;
        if (ended < 0 && errno != EINTR) return std::nullopt;
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(PollInterval);
    }
}

void KillAndReap(pid_t pid) {
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

HookOutcome RunHook(const HookRequest& request) {
    std::vector<std::string> argvTexts{request.path};
    argvTexts.insert(argvTexts.end(), request.arguments.begin(),
                     request.arguments.end());
    const std::vector<char*> argv = PointerArray(argvTexts);
    const std::vector<char*> envp = PointerArray(request.environment);

    const int descriptorLimit = DescriptorLimit();

    HookOutcome outcome;
    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0) {
        outcome.value = errno;
        return outcome;
    }
    const pid_t pid = fork();
    if (pid == 0)
        BecomeHook(request.path.c_str(), argv.data(), envp.data(), errorPipe[1],
                   descriptorLimit);
    close(errorPipe[1]);
    if (pid < 0) {
        outcome.value = errno;
        close(errorPipe[0]);
        return outcome;
    }
    setpgid(pid, pid);  // also here, so that a kill never misses the group

    int execError = 0;
    ssize_t got;
    while ((got = read(errorPipe[0], &execError, sizeof execError)) < 0 &&
           errno == EINTR) {
    }
    close(errorPipe[0]);
    if (got == static_cast<ssize_t>(sizeof execError)) {
        KillAndReap(pid);
        outcome.value = execError;
        return outcome;
    }

    const std::optional<int> ended = WaitForExit(pid, request.timeout);
    if (!ended) {
        KillAndReap(pid);
        outcome.kind = HookOutcome::Kind::TimedOut;
        return outcome;
    }
    const int status = *ended;
    if (WIFEXITED(status)) {
        outcome.kind = HookOutcome::Kind::Exited;
        outcome.value = WEXITSTATUS(status);
    } else {
        outcome.kind = HookOutcome::Kind::Signalled;
        outcome.value = WTERMSIG(status);
    }
    return outcome;
}

int32_t HookResult(const HookOutcome& outcome) {
    return outcome.kind == HookOutcome::Kind::Exited ? outcome.value
                                                     : StatusNotSupported;
}

std::string DescribeOutcome(const HookOutcome& outcome,
                            std::chrono::milliseconds timeout) {
    switch (outcome.kind) {
    case HookOutcome::Kind::Exited:
        return "exited with status " + std::to_string(outcome.value);
    case HookOutcome::Kind::Signalled:
        return std::string("died of signal ") + strsignal(outcome.value);
    case HookOutcome::Kind::TimedOut:
        return "timed out after " + std::to_string(timeout.count()) +
               " ms and was killed";
    case HookOutcome::Kind::NotStarted:
        break;
    }
    return std::string("could not be started: ") + std::strerror(outcome.value);
}

}  // namespace namerd
