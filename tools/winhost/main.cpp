// winhost: loads zizovedidll.dll, describes one device with one interface,
// starts the library, waits for its boot-up probe, publishes a service and
// serves until a stop file appears or a time limit passes.
//
//   winhost RECORD_FILE STOP_FILE SECONDS
//
// RECORD_FILE receives one line per host callback (HostRecorder.h).  The
// progress lines on stdout, in order: "winhost: started", "winhost: boot-up
// complete", "winhost: serving", then "winhost: stop file seen" or
// "winhost: time limit reached", and "winhost: stopped".
//
// The device it describes (the Wine tests expect exactly this):
//   MAC 02:57:49:4e:45:30, type 7, subtype 3
//   text 37 "WineHost", 38 "1.0.0", 39 "x86-64 test build",
//   text 40 "zizovedidll under Wine"
//   interface "wine0": static 10.99.0.1, netmask 255.255.255.0,
//   gateway 10.99.0.254, extra 10.99.0.53, settings text "factory"
//   services: wine=4242 (after "gone" was added and removed again)
//
// Exit status: 0 after a normal stop, 2 usage, 3 the library or one of its
// exports could not be loaded, 4 initialisation failed, 5 the boot-up wait
// failed, 6 the start failed (a port was taken).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/winhost/HostRecorder.h"
#include "tools/winhost/LibraryExports.h"

namespace {

constexpr uint32_t Ipv4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return a << 24 | b << 16 | c << 8 | d;
}

template <size_t N>
void SetText(char (&field)[N], const char* text) {
    std::snprintf(field, N, "%s", text);
}

DeviceInfo Device() {
    DeviceInfo device;
    std::memset(&device, 0, sizeof device);
    device.deviceType = 7;
    device.deviceSubtype = 3;
    device.mac = 0x0257494E4530ull;
    SetText(device.record37Text, "WineHost");
    SetText(device.record38Text, "1.0.0");
    SetText(device.record39Text, "x86-64 test build");
    SetText(device.record40Text, "zizovedidll under Wine");
    return device;
}

InterfaceInfo Interface() {
    InterfaceInfo info;
    std::memset(&info, 0, sizeof info);
    info.address = Ipv4(10, 99, 0, 1);
    info.netmask = Ipv4(255, 255, 255, 0);
    info.gateway = Ipv4(10, 99, 0, 254);
    info.extraAddress = Ipv4(10, 99, 0, 53);
    SetText(info.name, "wine0");
    SetText(info.settingsText, "factory");
    return info;
}

void Say(const char* line) {
    std::printf("winhost: %s\n", line);
    std::fflush(stdout);
}

bool FileExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// Polls every 100 ms; true when the stop file appeared, false when the time
// limit passed first.
bool ServeUntilStopped(const char* stopFile, unsigned long seconds) {
    const ULONGLONG deadline = GetTickCount64() + ULONGLONG(seconds) * 1000;
    while (GetTickCount64() < deadline) {
        if (FileExists(stopFile)) return true;
        Sleep(100);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    char* end = nullptr;
    const unsigned long seconds = argc == 4 ? std::strtoul(argv[3], &end, 10) : 0;
    if (argc != 4 || end == argv[3] || *end != '\0' || seconds == 0) {
        std::fprintf(stderr, "usage: winhost RECORD_FILE STOP_FILE SECONDS\n");
        return 2;
    }
    SetRecordFile(argv[1]);

    LibraryExports library;
    std::string error;
    if (!LoadLibraryExports(L"zizovedidll.dll", library, error)) {
        std::fprintf(stderr, "winhost: zizovedidll.dll: %s\n", error.c_str());
        return 3;
    }

    const DeviceInfo device = Device();
    const InterfaceInfo wine0 = Interface();
    const InterfaceInfo* interfaces[] = {&wine0};
    if (library.initialize(&device, interfaces, 1, RecordHostCommand, CheckCredentials,
                           RecordAppliedSettings) == nullptr) {
        std::fprintf(stderr, "winhost: ZizOvedi_Initialize failed\n");
        return 4;
    }
    if (library.start() != 1) {
        std::fprintf(stderr, "winhost: ZizOvedi_Start failed (is port 1069 or 51069 taken?)\n");
        library.stop();
        return 6;
    }
    Say("started");
    if (library.waitForBootupComplete() != 0) {
        std::fprintf(stderr, "winhost: ZizOvedi_WaitForBootupComplete failed\n");
        library.stop();
        return 5;
    }
    Say("boot-up complete");

    library.addServiceRecord("gone", 1);
    library.removeServiceRecord("gone");
    library.addServiceRecord("wine", 4242);
    library.updateNetworkInfo();
    Say("serving");

    Say(ServeUntilStopped(argv[2], seconds) ? "stop file seen" : "time limit reached");
    library.stop();
    Say("stopped");
    return 0;
}
