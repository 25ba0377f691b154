// Stopwatch: elapsed wall time for the timing tests, from the steady clock
// (independent of the tick count under test).
#ifndef TESTS_WIN32_STOPWATCH_H
#define TESTS_WIN32_STOPWATCH_H

#include <chrono>
#include <cstdint>

class Stopwatch {
public:
    Stopwatch() : start(std::chrono::steady_clock::now()) {}

    int64_t ElapsedMs() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - start)
            .count();
    }

private:
    std::chrono::steady_clock::time_point start;
};

// Slack for a wait that should end "at once" or "after about N ms" on a
// loaded two-core machine.
constexpr int64_t SchedulingSlackMs = 1000;

#endif
