// StopSignals: sigaction handlers on a flag and a count.
#include "tools/namer/cli/StopSignals.h"

#include <unistd.h>
#include <csignal>
#include <iterator>

#include "tools/namer/output/Terminal.h"

namespace peer {

namespace {

constexpr int Handled[] = {SIGINT, SIGTERM};

std::atomic<bool> stopFlag{false};
std::atomic<int> firstSignal{0};
// Copies of the lines, so that the handler only reads memory that stays.
std::string stoppingLine, quittingLine;
struct sigaction previous[2];

void OnSignal(int number) {
    int none = 0;
    if (firstSignal.compare_exchange_strong(none, number)) {
        stopFlag = true;
        WriteAll(STDERR_FILENO, stoppingLine);
        return;
    }
    WriteAll(STDERR_FILENO, quittingLine);
    _exit(128 + firstSignal.load());
}

}  // namespace

StopSignals::StopSignals(const std::string& stopping,
                         const std::string& quitting) {
    stopFlag = false;
    firstSignal = 0;
    stoppingLine = stopping;
    quittingLine = quitting;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a read of the terminal ends at the signal.
    for (size_t i = 0; i < std::size(Handled); ++i)
        sigaction(Handled[i], &action, &previous[i]);
}

StopSignals::~StopSignals() {
    for (size_t i = 0; i < std::size(Handled); ++i)
        sigaction(Handled[i], &previous[i], nullptr);
}

const std::atomic<bool>& StopSignals::Flag() const { return stopFlag; }

bool StopSignals::Stopped() const { return stopFlag; }

int StopSignals::ExitStatus() const { return 128 + firstSignal.load(); }

}  // namespace peer
