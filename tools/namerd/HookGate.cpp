// HookGate: one running flag and the earliest next start of each kind.
#include "tools/namerd/HookGate.h"

#include <algorithm>

namespace namerd {

HookGate::HookGate(SteadyNow now) : now_(std::move(now)) {}

bool HookGate::TryStart(const std::string& kind) {
    std::lock_guard<std::mutex> hold(lock_);
    const SteadyTime now = now_();
    if (running_) return false;
    const auto next = nextStart_.find(kind);
    // A kind with no entry has never finished a run, so it may start at once.
    if (next != nextStart_.end() && now < next->second) return false;
    running_ = true;
    runStart_ = now;
    return true;
}

void HookGate::Finish(const std::string& kind) {
    std::lock_guard<std::mutex> hold(lock_);
    const SteadyTime now = now_();
    const SteadyTime::duration took = now - runStart_;
    // The pause is the longer of 1 s and the run's own time. A 3 s run ending at t = 10 s allows
    // the next start at 13 s, while a 200 ms run ending then allows it at 11 s.
    nextStart_[kind] =
        now + std::max<SteadyTime::duration>(ShortestHookPause, took);
    running_ = false;
}

}  // namespace namerd
