// winhost: a Windows host program that loads zizovedidll.dll at run time,
// the way a device's own host process does.  Three uses:
//
//   winhost RECORD_FILE STOP_FILE SECONDS
//       describes the test device (TestDevice.h), starts the library, waits
//       for its boot-up probe, publishes a service and serves until the
//       stop file appears or SECONDS pass.  RECORD_FILE receives one line
//       per host callback (HostRecorder.h).  The progress lines on stdout,
//       in order: "winhost: started", "winhost: boot-up complete",
//       "winhost: serving", then "winhost: stop file seen" or "winhost:
//       time limit reached", and "winhost: stopped".  When ZizOvedi_Start
//       reports that the library could not open its sockets, it says so on
//       stderr with what ZizOvedi_WaitForBootupComplete then returned.
//   winhost cycles COUNT
//       COUNT start/stop cycles of the library (StartStopCycles.h).
//   winhost probe PORT...
//       tries to bind each UDP port as another program would (PortProbe.h);
//       loads no library.
//
// Exit status: 0 success, 2 usage, 3 the library or one of its exports
// could not be loaded, 4 initialisation failed, 5 the boot-up wait failed,
// 6 ZizOvedi_Start reported a failed start, 7 the cycles leaked handles or
// a stop was too slow, 8 the port probe could not run.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/winhost/HostRecorder.h"
#include "tools/winhost/LibraryExports.h"
#include "tools/winhost/PortProbe.h"
#include "tools/winhost/StartStopCycles.h"
#include "tools/winhost/TestDevice.h"

namespace {

enum ExitStatus {
    ExitOk = 0,
    ExitUsage = 2,
    ExitNoLibrary = 3,
    ExitInitializeFailed = 4,
    ExitBootUpWaitFailed = 5,
    ExitStartFailed = 6,
    ExitCyclesFailed = 7,
    ExitProbeFailed = 8
};

int Usage() {
    std::fprintf(stderr,
                 "usage: winhost RECORD_FILE STOP_FILE SECONDS\n"
                 "       winhost cycles COUNT\n"
                 "       winhost probe PORT...\n");
    return ExitUsage;
}

// A whole decimal number from `min` to `max`; false for anything else.
bool ParseNumber(const char* text, unsigned long min, unsigned long max,
                 unsigned long& value) {
    char* end = nullptr;
    value = std::strtoul(text, &end, 10);
    return end != text && *end == '\0' && value >= min && value <= max;
}

void Say(const char* line) {
    std::printf("winhost: %s\n", line);
    std::fflush(stdout);
}

bool FileExists(const char* path) {
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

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

bool Load(LibraryExports& library) {
    std::string error;
    if (LoadLibraryExports(L"zizovedidll.dll", library, error)) return true;
    std::fprintf(stderr, "winhost: zizovedidll.dll: %s\n", error.c_str());
    return false;
}

int Serve(const char* recordFile, const char* stopFile, unsigned long seconds) {
    SetRecordFile(recordFile);
    LibraryExports library;
    if (!Load(library)) return ExitNoLibrary;

    const DeviceInfo device = TestDevice();
    const InterfaceInfo wine0 = TestInterface();
    const InterfaceInfo* interfaces[] = {&wine0};
    if (library.initialize(&device, interfaces, 1, RecordHostCommand,
                           CheckCredentials,
                           RecordAppliedSettings) == nullptr) {
        std::fprintf(stderr, "winhost: ZizOvedi_Initialize failed\n");
        return ExitInitializeFailed;
    }
    if (library.start() != 1) {
        const int32_t waited = library.waitForBootupComplete();
        std::fprintf(stderr,
                     "winhost: ZizOvedi_Start failed; "
                     "ZizOvedi_WaitForBootupComplete returned %d\n",
                     int(waited));
        library.stop();
        return ExitStartFailed;
    }
    Say("started");
    if (library.waitForBootupComplete() != 0) {
        std::fprintf(stderr,
                     "winhost: ZizOvedi_WaitForBootupComplete failed\n");
        library.stop();
        return ExitBootUpWaitFailed;
    }
    Say("boot-up complete");

    library.addServiceRecord("gone", 1);
    library.removeServiceRecord("gone");
    library.addServiceRecord("wine", 4242);
    library.updateNetworkInfo();
    Say("serving");

    Say(ServeUntilStopped(stopFile, seconds) ? "stop file seen"
                                             : "time limit reached");
    library.stop();
    Say("stopped");
    return ExitOk;
}

int Cycles(unsigned long count) {
    LibraryExports library;
    if (!Load(library)) return ExitNoLibrary;
    switch (RunStartStopCycles(library, count)) {
    case CyclesResult::Passed:
        return ExitOk;
    case CyclesResult::InitializeFailed:
        std::fprintf(stderr, "winhost: ZizOvedi_Initialize failed\n");
        return ExitInitializeFailed;
    case CyclesResult::StartFailed:
        std::fprintf(stderr, "winhost: ZizOvedi_Start failed\n");
        return ExitStartFailed;
    case CyclesResult::NoHandleCount:
        std::fprintf(stderr,
                     "winhost: cannot read the process's handle count\n");
        return ExitCyclesFailed;
    case CyclesResult::HandlesLeaked:
        std::fprintf(stderr,
                     "winhost: the cycles left more than %lu handles behind\n",
                     HandleSlack);
        return ExitCyclesFailed;
    case CyclesResult::StopTooSlow:
        std::fprintf(stderr, "winhost: a stop took over %lu ms\n", SlowStopMs);
        return ExitCyclesFailed;
    }
    return ExitCyclesFailed;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned long number = 0;
    if (argc == 3 && std::strcmp(argv[1], "cycles") == 0)
        return ParseNumber(argv[2], 1, 100000, number) ? Cycles(number)
                                                       : Usage();
    if (argc >= 3 && std::strcmp(argv[1], "probe") == 0) {
        std::vector<uint16_t> ports;
        for (int i = 2; i < argc; ++i) {
            if (!ParseNumber(argv[i], 1, 65535, number)) return Usage();
            ports.push_back(uint16_t(number));
        }
        return ProbePorts(ports) ? ExitOk : ExitProbeFailed;
    }
    if (argc == 4 && ParseNumber(argv[3], 1, 1000000, number))
        return Serve(argv[1], argv[2], number);
    return Usage();
}
