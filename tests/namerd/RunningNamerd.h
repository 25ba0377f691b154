// RunningNamerd: namerd started as a child process for a test, its stderr
// collected through a pipe.  Only for binaries that run inside a private
// network namespace (NetnsTestMain.cpp), since namerd broadcasts.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace namerd_test {

using Clock = std::chrono::steady_clock;

// Generous bounds for a loaded machine: the boot-up probe itself takes
// under two seconds, the stop under a few.
constexpr auto BootUpLimit = std::chrono::seconds(20);
constexpr auto StopLimit = std::chrono::seconds(15);

class RunningNamerd {
public:
    explicit RunningNamerd(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), NAMERD_PATH);
        std::vector<char*> argv;
        for (std::string& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        int output[2];
        if (pipe2(output, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(output[1], STDERR_FILENO);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(output[1]);
        log_ = output[0];
    }

    ~RunningNamerd() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (log_ >= 0) close(log_);
    }

    // Reads its stderr until `line` has appeared or `limit` has passed.
    bool WaitForLine(const std::string& line, Clock::duration limit) {
        const auto deadline = Clock::now() + limit;
        while (text_.find(line + "\n") == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - Clock::now());
            if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count())))
                return false;
        }
        return true;
    }

    // Its exit status, or -1 when it has not ended within `limit`.
    int WaitForExit(Clock::duration limit) {
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                while (ReadSome(100)) {
                }
                return WIFEXITED(status) ? WEXITSTATUS(status)
                                         : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

    pid_t pid() const { return pid_; }
    const std::string& text() const { return text_; }

private:
    bool ReadSome(int timeoutMs) {
        struct pollfd watch = {log_, POLLIN, 0};
        if (poll(&watch, 1, timeoutMs) <= 0) return false;
        char buffer[4096];
        const ssize_t got = read(log_, buffer, sizeof buffer);
        if (got <= 0) return false;
        text_.append(buffer, static_cast<size_t>(got));
        return true;
    }

    pid_t pid_ = -1;
    int log_ = -1;
    bool exited_ = false;
    std::string text_;
};

}  // namespace namerd_test
