// Daemon: the daemon's lifecycle around the library's exports.
#include "tools/namerd/Daemon.h"

#include <signal.h>
#include <string.h>

#include <cerrno>
#include <functional>
#include <vector>

#include "namer/wire/Protocol.h"
#include "tools/namerd/AddressText.h"
#include "tools/namerd/DeviceDescription.h"
#include "tools/namerd/HelloSize.h"
#include "tools/namerd/LibraryCallbacks.h"
#include "tools/namerd/Log.h"
#include "tools/namerd/PortHolders.h"
#include "tools/namerd/RouteTable.h"

namespace namerd {

namespace {

sigset_t StopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

constexpr time_t ReportSeconds = 60;

// Blocks until SIGINT or SIGTERM arrives (they are blocked in every thread,
// so they wait here as pending signals); returns it.  Calls `report` once
// a minute meanwhile.
int WaitForStopSignal(const std::function<void()>& report) {
    const sigset_t signals = StopSignals();
    const timespec minute{ReportSeconds, 0};
    for (;;) {
        const int received = sigtimedwait(&signals, nullptr, &minute);
        if (received > 0) return received;
        if (errno == EAGAIN) report();
    }
}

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

std::string InterfaceLine(const InterfaceInfo& info) {
    return "interface " + std::string(info.name) + ": address " +
           FormatIpv4(info.address) + " netmask " + FormatIpv4(info.netmask) +
           " gateway " + FormatIpv4(info.gateway);
}

// An error line when the hello of an interface would not fit a datagram
// that a device can take in; empty otherwise.
std::string HelloProblem(const DeviceInfo& device,
                         const std::vector<InterfaceInfo>& infos,
                         const std::vector<ServiceEntry>& services) {
    for (const InterfaceInfo& info : infos) {
        const size_t size = HelloSize(device, info, services);
        if (size > HelloMax)
            return "the " + std::to_string(services.size()) +
                   " services make the hello of " + info.name + " " +
                   std::to_string(size) + " bytes, more than the " +
                   std::to_string(HelloMax) +
                   " a device takes in; publish fewer or shorter ones";
    }
    return {};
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
        LogLine(problem);
        return 2;
    }
    const InterfaceChoice chosen =
        ChooseInterfaces(ListIPv4Interfaces(), options.interfaces);
    if (!chosen.error.empty()) {
        LogLine(chosen.error);
        return chosen.usageError ? 2 : 1;
    }
    setup.firstInterface = chosen.interfaces.front().name;

    // Peers address the device by its hardware address; one of zeros
    // would also match a record 33 cut short.
    const std::optional<uint64_t> mac = ChooseDeviceMac(options);
    if (!mac) {
        LogLine(
            "no up interface other than the loopback has a hardware address "
            "that is not all "
            "zeros; give one with --mac");
        return 1;
    }
    const DeviceInfo device =
        MakeDeviceInfo(options, *mac, options.text39.value_or(HostNameText()));
    LogLine(DeviceLine(device));

    const std::string routes = ReadRouteTable();
    std::vector<InterfaceInfo> infos;
    for (const HostInterface& interface : chosen.interfaces) {
        infos.push_back(MakeInterfaceInfo(
            interface, DefaultGateway(routes, interface.name)));
        LogLine(InterfaceLine(infos.back()));
    }
    const std::string tooLarge = HelloProblem(device, infos, options.services);
    if (!tooLarge.empty()) {
        LogLine(tooLarge);
        return 2;
    }
    std::vector<const InterfaceInfo*> infoPointers;
    for (const InterfaceInfo& info : infos) infoPointers.push_back(&info);

    const LibraryCallbacks callbacks = BindCallbacks(setup);
    if (!library.initialize(
            &device, infoPointers.data(), static_cast<int32_t>(infos.size()),
            callbacks.onHostCommand, callbacks.onCheckCredentials,
            callbacks.onApplySettings)) {
        LogLine("the library could not be initialised");
        return 1;
    }
    // Published before the start, so that the boot-up probe and the first
    // hellos carry them already.
    for (const ServiceEntry& service : options.services) {
        library.addServiceRecord(service.name.c_str(), service.port);
        LogLine("service " + Quoted(service.name) + " = " +
                std::to_string(service.port));
    }

    const sigset_t stopSignals = StopSignals();
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    if (library.start() != 1) {
        library.stop();  // closes what it did open, so only others are named
        const std::string holders =
            DescribePortHolders({NamerPort, NamerSecondPort});
        LogLine("cannot start: UDP port 1069 or 51069 cannot be opened (" +
                (holders.empty() ? "in use by another program?" : holders) +
                ")");
        return 1;
    }
    library.waitForBootupComplete();
    LogLine("boot-up complete");

    const int received = WaitForStopSignal([] {
        if (setup.credentials) setup.credentials->ReportRefused();
    });
    LogLine(std::string("received SIG") + sigabbrev_np(received) +
            ", stopping");
    library.stop();
    LogLine("stopped");
    return 0;
}

}  // namespace namerd
