// StopSignals: Ctrl-C (SIGINT) and SIGTERM during a run that should end
// in order.  The first asks the run to stop (a flag the peer library polls
// between steps) and says so on stderr; the second ends the process at
// once, with a line saying what may be left half done.  The handlers do
// no more than set the flag and write(2) fixed lines, which is all a
// signal handler may do.
#ifndef TOOLS_NAMER_CLI_STOPSIGNALS_H
#define TOOLS_NAMER_CLI_STOPSIGNALS_H

#include <atomic>
#include <string>

namespace peer {

class StopSignals {
public:
    // Installs the handlers: `stopping` is written to stderr at the first
    // signal, `quitting` at the second, right before the exit.  At most
    // one StopSignals at a time.
    StopSignals(const std::string& stopping, const std::string& quitting);
    ~StopSignals();  // the handlers as they were
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // True once a signal came.
    const std::atomic<bool>& Flag() const;
    bool Stopped() const;
    // The exit status of a run that a signal stopped: 128 + its number
    // (130 for SIGINT, 143 for SIGTERM).
    int ExitStatus() const;
};

}  // namespace peer

#endif
