// HookGate: admits hook runs, so that peers cannot keep the hooks, and with
// them the library's receive thread, busy.
//
// One run at a time.  Each kind of run (the settings hook; the host hook
// with one code) starts again only after a pause since its last run ended:
// 1 s, or as long as that run took when it took longer.  A slow hook thus
// holds the receive thread at most half of the time, and a flood of host
// status commands, which need no credentials, does not delay the host
// action, which does.  A run refused here is answered with Busy.
#ifndef NAMERD_HOOKGATE_H
#define NAMERD_HOOKGATE_H

#include <chrono>
#include <map>
#include <mutex>
#include <string>

#include "tools/namerd/SteadyNow.h"

namespace namerd {

constexpr std::chrono::milliseconds ShortestHookPause{1000};

class HookGate {
public:
    explicit HookGate(SteadyNow now = std::chrono::steady_clock::now);

    // True when a run of `kind` may start now; Finish(kind) must follow
    // when it has ended.
    bool TryStart(const std::string& kind);
    void Finish(const std::string& kind);

private:
    SteadyNow now_;
    std::mutex lock_;
    bool running_ = false;
    SteadyTime runStart_{};
    std::map<std::string, SteadyTime> nextStart_;  // by kind
};

}  // namespace namerd

#endif
