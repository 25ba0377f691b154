// Watchdog: ends the process when a soak stops making progress, so that a
// hang (a thread that never joins, a lock never released) fails the run
// with a message instead of stalling CI until its time-out.  The soak calls
// Kick() after every unit of work; when no kick came for `limit`, the dog
// prints what was going on and aborts, leaving a core dump and the
// sanitizers' reports.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace soak {

class Watchdog {
public:
    Watchdog(std::string what, std::chrono::seconds limit)
        : what_(std::move(what)), limit_(limit), thread_([this] { Watch(); }) {}

    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    void Kick() {
        std::lock_guard<std::mutex> lock(mutex_);
        ++kicks_;
    }

private:
    void Watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        long seen = kicks_;
        while (!wake_.wait_for(lock, limit_, [this] { return done_; })) {
            if (kicks_ == seen) {
                std::fprintf(
                    stderr,
                    "soak: no progress for %lld s in %s after %ld steps\n",
                    static_cast<long long>(limit_.count()), what_.c_str(),
                    kicks_);
                std::abort();
            }
            seen = kicks_;
        }
    }

    const std::string what_;
    const std::chrono::seconds limit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    long kicks_ = 0;
    bool done_ = false;
    std::thread thread_;  // last: starts once the members above exist
};

}  // namespace soak
