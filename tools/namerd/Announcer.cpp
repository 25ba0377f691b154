// Announcer: the library's start and stop around a set of settings.
#include "tools/namerd/Announcer.h"

#include "namer/wire/Protocol.h"
#include "tools/namerd/AddressText.h"
#include "tools/namerd/DeviceDescription.h"
#include "tools/namerd/HelloSize.h"
#include "tools/namerd/LibraryCallbacks.h"
#include "tools/namerd/Log.h"
#include "tools/namerd/PortHolders.h"

namespace namerd {

namespace {

// Builds the one log line that Start writes for each announced interface, with its address,
// netmask and gateway as dotted text.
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
    // The hello size depends on the interface as well as on the services, so each interface is
    // measured. The first one over HelloMax ends the loop, and the message names only that
    // interface.
    for (const InterfaceInfo& info : infos) {
        const size_t size = HelloSize(device, info, services);
        if (size > HelloMax)
            return "the " + std::to_string(services.size()) +
                   " services make the hello of " + info.name + " " +
                   std::to_string(size) + " bytes, more than the " +
                   std::to_string(HelloMax) +
                   " a device takes in; publish fewer or shorter ones";
    }
    // An empty text means every hello fits, and Start tests for it with empty().
    return {};
}

}  // namespace

Announcer::Announcer(const LibraryApi& library, const DeviceInfo& device,
                     const std::vector<ServiceEntry>& services,
                     HostSetup& setup)
    : library_(library), device_(device), services_(services), setup_(setup) {}

int Announcer::Start(const Announced& interfaces) {
    // All InterfaceInfo values are built here before any pointer to them is taken. A push_back may
    // reallocate the vector, and that would leave earlier addresses dangling.
    std::vector<InterfaceInfo> infos;
    for (const AnnouncedInterface& interface : interfaces) {
        infos.push_back(MakeInterfaceInfo(
            {interface.name, interface.address, interface.netmask, true, false},
            interface.gateway));
        LogLine(InterfaceLine(infos.back()));
    }
    // The size check comes before initialize. A set of services that is too large returns 2
    // without the library being touched.
    const std::string tooLarge = HelloProblem(device_, infos, services_);
    if (!tooLarge.empty()) {
        LogError(tooLarge);
        return 2;
    }
    // The library takes an array of pointers. They point into `infos`, so they stay valid only
    // while `infos` exists, which is until Start returns.
    std::vector<const InterfaceInfo*> infoPointers;
    for (const InterfaceInfo& info : infos) infoPointers.push_back(&info);

    // front() needs at least one interface, as the header requires. setup_ is shared with the
    // callbacks bound on the next line, so firstInterface is set before they can run.
    setup_.firstInterface = interfaces.front().name;
    const LibraryCallbacks callbacks = BindCallbacks(setup_);
    if (!library_.initialize(
            &device_, infoPointers.data(), static_cast<int32_t>(infos.size()),
            callbacks.onHostCommand, callbacks.onCheckCredentials,
            callbacks.onApplySettings)) {
        LogError("the library could not be initialised");
        return 1;
    }
    // Published before the start, so that the boot-up probe and the first
    // hellos carry them already.
    for (const ServiceEntry& service : services_) {
        library_.addServiceRecord(service.name.c_str(), service.port);
        LogLine("service " + Quoted(service.name) + " = " +
                std::to_string(service.port));
    }
    // Only a result of 1 counts as started; any other value takes the failure path.
    if (library_.start() != 1) {
        library_.stop();  // closes what it did open, so only others are named
        const std::string holders =
            DescribePortHolders({NamerPort, NamerSecondPort});
        LogError("cannot start: UDP port 1069 or 51069 cannot be opened (" +
                 (holders.empty() ? "in use by another program?" : holders) +
                 ")");
        return 1;
    }
    // running_ becomes true only after a successful start, so Stop after a failed Start does not
    // call the library's stop.
    running_ = true;
    return 0;
}

void Announcer::Stop() {
    // Stop may be called any number of times; only the first call after a start reaches the
    // library.
    if (!running_) return;
    library_.stop();
    running_ = false;
}

}  // namespace namerd
