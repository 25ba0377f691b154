// StopSignals on Windows: a console control handler.  Ctrl-C and
// Ctrl-Break count as SIGINT, a closing window or an ending session as
// SIGTERM; the handler runs on a thread of its own, so the flag and the
// lines are all it touches.
#include "tools/namer/cli/StopSignals.h"

#include <windows.h>

#include <csignal>
#include <cstdlib>

#include "tools/namer/output/Terminal.h"

namespace peer {

namespace {

std::atomic<bool> stopFlag{false};
std::atomic<int> firstSignal{0};
std::string stoppingLine, quittingLine;

BOOL WINAPI OnControl(DWORD event) {
    const int number =
        event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? SIGINT : SIGTERM;
    int none = 0;
    if (firstSignal.compare_exchange_strong(none, number)) {
        stopFlag = true;
        WriteAll(2, stoppingLine);
        return TRUE;
    }
    WriteAll(2, quittingLine);
    _exit(128 + firstSignal.load());
}

}  // namespace

StopSignals::StopSignals(const std::string& stopping,
                         const std::string& quitting) {
    stopFlag = false;
    firstSignal = 0;
    stoppingLine = stopping;
    quittingLine = quitting;
    SetConsoleCtrlHandler(OnControl, TRUE);
}

StopSignals::~StopSignals() { SetConsoleCtrlHandler(OnControl, FALSE); }

const std::atomic<bool>& StopSignals::Flag() const { return stopFlag; }

bool StopSignals::Stopped() const { return stopFlag; }

int StopSignals::ExitStatus() const { return 128 + firstSignal.load(); }

}  // namespace peer
