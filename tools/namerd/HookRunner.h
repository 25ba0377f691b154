// HookRunner: runs a hook executable without a shell and waits for it,
// within a time-out.
//
// The hook gets exactly the given arguments and environment, stdin from
// /dev/null, stdout and stderr on the daemon's stderr, default signal
// handling with nothing blocked, and none of the daemon's other open files.
// It runs in a process group of its own, so a time-out kills whatever it
// started as well.
#ifndef NAMERD_HOOKRUNNER_H
#define NAMERD_HOOKRUNNER_H

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace namerd {

struct HookRequest {
    std::string path;                      // absolute path of the executable
    std::vector<std::string> arguments;    // after argv[0], which is `path`
    std::vector<std::string> environment;  // "NAME=value" entries, complete
    std::chrono::milliseconds timeout{10000};
};

struct HookOutcome {
    enum class Kind {
        Exited,      // `value` is the exit status
        Signalled,   // `value` is the signal that ended it
        TimedOut,    // killed with SIGKILL after the time-out
        NotStarted,  // `value` is the errno of the failed fork or exec
    };
    Kind kind = Kind::NotStarted;
    int value = 0;
};

// Blocks until the hook has ended or been killed, at most the time-out plus
// the time to reap it.  Safe to call from any thread: it keeps no state.
HookOutcome RunHook(const HookRequest& request);

// The callback's result for an outcome: the exit status, or
// StatusNotSupported (2) when the hook did not run to its end.
int32_t HookResult(const HookOutcome& outcome);

// "exited with status 3", "timed out after 10 s and was killed", ...
std::string DescribeOutcome(const HookOutcome& outcome,
                            std::chrono::milliseconds timeout);

}  // namespace namerd

#endif
