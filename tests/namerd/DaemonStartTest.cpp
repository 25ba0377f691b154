// The daemon's start-up against a stand-in for the library: what it does
// when the library cannot start.  The stand-in opens no socket, so this
// runs anywhere.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include "tools/namerd/Daemon.h"

namespace namerd {
namespace {

using ::testing::HasSubstr;

// What the stand-in was asked to do, in order.
std::vector<std::string> calls;

// FakeInitialize ignores its arguments and records "initialize". It returns the address of a
// function-local static, so the handle is non-null and stays valid after the call returns.
void* ZIZOVEDI_CALL FakeInitialize(const DeviceInfo*,
                                   const InterfaceInfo* const*, int32_t,
                                   HostCommandFn, CredentialCheckFn,
                                   ApplySettingsFn) {
    calls.push_back("initialize");
    static int handle;
    return &handle;
}
// Returning 0 here is the start failure this test drives. The expected call list shows that the
// daemon then calls stop and never calls wait.
int32_t ZIZOVEDI_CALL FailingStart() {
    calls.push_back("start");
    return 0;
}
// If wait were reached it would return -1. The expected calls leave "wait" out, so a daemon that
// waits after a failed start fails this test.
int32_t ZIZOVEDI_CALL FakeWait() {
    calls.push_back("wait");
    return -1;
}
void ZIZOVEDI_CALL FakeStop() { calls.push_back("stop"); }
void ZIZOVEDI_CALL FakeAddService(const char* name, uint16_t) {
    calls.push_back(std::string("service ") + name);
}

TEST(DaemonStartTest, LibraryThatCannotStartEndsTheDaemonWithOneLine) {
    const LibraryApi library = {FakeInitialize, FailingStart, FakeWait,
                                FakeStop, FakeAddService};
    DaemonOptions options;
    options.interfaces = {"lo"};
    options.mac = 0x020000000001;
    options.services = {{"http", 80}};
    // The mask is saved before RunDaemon and restored after it, so signals the daemon blocks do
    // not stay blocked for later tests in this process.
    sigset_t before;
    pthread_sigmask(SIG_SETMASK, nullptr, &before);
    // calls is a global shared by every test, so it is emptied first to keep the ordered
    // comparison below exact.
    calls.clear();

    ::testing::internal::CaptureStderr();
    const int status = RunDaemon(options, library);
    const std::string log = ::testing::internal::GetCapturedStderr();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);

    EXPECT_EQ(status, 1);
    // "service http" falls between initialize and start, so services are added to the library
    // before it is started.
    EXPECT_EQ(calls, (std::vector<std::string>{"initialize", "service http",
                                               "start", "stop"}));
    EXPECT_THAT(
        log,
        HasSubstr(
            "namerd: cannot start: UDP port 1069 or 51069 cannot be opened "
            "(in use by another program?)\n"));
    EXPECT_THAT(log, ::testing::Not(HasSubstr("boot-up complete")));
}

}  // namespace
}  // namespace namerd
