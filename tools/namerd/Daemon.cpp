// Daemon: the daemon's lifecycle around the library's exports.
#include "tools/namerd/Daemon.h"

#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <vector>

#include "tools/namerd/AddressText.h"
#include "tools/namerd/Announcer.h"
#include "tools/namerd/DeviceDescription.h"
#include "tools/namerd/Log.h"
#include "tools/namerd/NetlinkWatch.h"
#include "tools/namerd/NetworkFollower.h"
#include "tools/namerd/RouteTable.h"
#include "tools/namerd/ServiceNotify.h"

namespace namerd {

namespace {

using Clock = std::chrono::steady_clock;

sigset_t StopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

constexpr std::chrono::seconds ReportInterval{60};

// Fills `setup` from the options; an error line, or empty.
std::string PrepareHost(const DaemonOptions& options, HostSetup& setup) {
    if (!options.usersFile.empty()) {
        UsersOutcome users = LoadUsersFile(options.usersFile);
        if (!users.error.empty()) return users.error;
        LogLine("users file " + options.usersFile + ": " +
                std::to_string(users.users.size()) + " user(s)");
        setup.credentials =
            std::make_unique<CredentialChecker>(std::move(users.users));
    }
    setup.settingsHook = options.settingsHook;
    setup.hostHook = options.hostHook;
    setup.hookTimeout = options.hookTimeout;
    return {};
}

std::string DeviceLine(const DeviceInfo& device) {
    return "device " + FormatMac(device.mac) + ", type " +
           std::to_string(device.deviceType) + " subtype " +
           std::to_string(device.deviceSubtype) + ", texts " +
           Quoted(device.record37Text) + " " + Quoted(device.record38Text) +
           " " + Quoted(device.record39Text) + " " +
           Quoted(device.record40Text);
}

// The settings to announce, read from the system now.
Announced ReadAnnounced(const std::vector<std::string>& wanted) {
    return AnnouncedNow(ListIPv4Interfaces(), ReadRouteTable(), wanted);
}

// Starts the announcer again on the settings the follower has taken, which
// differ from those before as `changes` says; with none to announce it
// stays stopped until there are.  0, or the exit status of a failed start.
int Restart(Announcer& announcer, const NetworkFollower& follower,
            const std::vector<std::string>& wanted,
            const std::string& changes) {
    const Announced& announced = follower.announced();
    const std::string status = StatusText(announced, wanted);
    LogLine(changes + "; " +
            (announced.empty()     ? "stopping"
             : announcer.running() ? "restarting"
                                   : "starting") +
            " the announcer");
    announcer.Stop();
    if (announced.empty()) {
        LogWarning("nothing to announce: " + status);
        NotifyStatus(status);
        return 0;
    }
    const int failed = announcer.Start(announced);
    if (failed == 0) NotifyStatus(status);
    return failed;
}

// Milliseconds from now until `due`, rounded up, at least 0.
int MillisecondsUntil(Clock::time_point due) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now());
    return static_cast<int>(std::max<int64_t>(left.count(), 0));
}

// Serves until a stop signal arrives on `signalFd`: restarts the
// announcer when the follower finds new settings (`watch` null: never),
// and calls `report` once a minute.  Returns the exit status: 0 after a
// stop signal, else that of a restart that failed.
int ServeUntilSignal(int signalFd, Announcer& announcer,
                     NetworkFollower& follower, NetlinkWatch* watch,
                     const std::vector<std::string>& wanted,
                     const std::function<void()>& report) {
    Clock::time_point nextReport = Clock::now() + ReportInterval;
    for (;;) {
        pollfd watched[] = {{signalFd, POLLIN, 0},
                            {watch ? watch->Descriptor() : -1, POLLIN, 0}};
        Clock::time_point wake = nextReport;
        if (const auto check = follower.UntilCheck())
            wake = std::min(wake, Clock::now() + *check);
        if (poll(watched, 2, MillisecondsUntil(wake)) < 0 && errno != EINTR) {
            LogError(std::string("cannot wait for events: ") + strerror(errno));
            return 1;
        }
        signalfd_siginfo received{};
        if ((watched[0].revents & POLLIN) &&
            read(signalFd, &received, sizeof received) ==
                static_cast<ssize_t>(sizeof received)) {
            LogLine(std::string("received SIG") +
                    sigabbrev_np(static_cast<int>(received.ssi_signo)) +
                    ", stopping");
            return 0;
        }
        // POLLERR: the kernel dropped notices (ENOBUFS), which the read
        // takes as a change; left unread it would wake the poll at once.
        if ((watched[1].revents & (POLLIN | POLLERR)) && watch->TakeNotices())
            follower.Notice();
        const std::string changes = follower.CheckIfDue();
        if (!changes.empty()) {
            const int failed = Restart(announcer, follower, wanted, changes);
            if (failed != 0) return failed;
        }
        if (Clock::now() >= nextReport) {
            report();
            nextReport += ReportInterval;
        }
    }
}

// ServeUntilSignal with SIGINT and SIGTERM, which are blocked in every
// thread, taken through a signalfd.
int Serve(Announcer& announcer, NetworkFollower& follower, NetlinkWatch* watch,
          const std::vector<std::string>& wanted,
          const std::function<void()>& report) {
    const sigset_t signals = StopSignals();
    const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);
    if (signalFd < 0) {
        LogError(std::string("cannot wait for signals: ") + strerror(errno));
        return 1;
    }
    const int status =
        ServeUntilSignal(signalFd, announcer, follower, watch, wanted, report);
    close(signalFd);
    return status;
}

}  // namespace

int RunDaemon(const DaemonOptions& options, const LibraryApi& library) {
    signal(
        SIGCHLD,
        SIG_DFL);  // hooks are waited for; an inherited "ignore" would reap them
    SetDetailedLogging(options.verbose);
    LogLine(std::string("starting, version ") + NAMERD_VERSION);

    static HostSetup
        setup;  // the callbacks read it until the library has stopped
    const std::string problem = PrepareHost(options, setup);
    if (!problem.empty()) {
        LogError(problem);
        return 2;
    }
    // Subscribed before the settings are read, so that no change after the
    // reading goes unnoticed.
    std::string watchError;
    const std::unique_ptr<NetlinkWatch> watch = NetlinkWatch::Open(watchError);
    if (!watch)
        LogWarning(watchError +
                   "; address changes are not followed, restart namerd after "
                   "one");
    const std::vector<HostInterface> present = ListIPv4Interfaces();
    const InterfaceChoice chosen =
        ChooseInterfaces(present, options.interfaces);
    if (!chosen.error.empty()) {
        LogError(chosen.error);
        return chosen.usageError ? 2 : 1;
    }

    // Peers address the device by its hardware address; one of zeros
    // would also match a record 33 cut short.
    const std::optional<uint64_t> mac = ChooseDeviceMac(options);
    if (!mac) {
        LogError(
            "no up interface other than the loopback has a hardware address "
            "that is not all "
            "zeros; give one with --mac");
        return 1;
    }
    const DeviceInfo device =
        MakeDeviceInfo(options, *mac, options.text39.value_or(HostNameText()));
    LogLine(DeviceLine(device));

    const Announced announced =
        AnnouncedNow(present, ReadRouteTable(), options.interfaces);
    Announcer announcer(library, device, options.services, setup);
    const sigset_t stopSignals = StopSignals();
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    const int failed = announcer.Start(announced);
    if (failed != 0) return failed;
    library.waitForBootupComplete();
    LogLine("boot-up complete");
    NotifyReady(StatusText(announced, options.interfaces));

    NetworkFollower follower(
        announced, [&] { return ReadAnnounced(options.interfaces); },
        Clock::now);
    const int status =
        Serve(announcer, follower, watch.get(), options.interfaces, [] {
            if (setup.credentials) setup.credentials->ReportRefused();
        });
    NotifyStopping();
    announcer.Stop();
    LogLine("stopped");
    return status;
}

}  // namespace namerd
