// The seven exports without the network: the single core, calls without a
// core, bad arguments.  Nothing here starts the transport.
#include <gtest/gtest.h>

#include "tests/exports/HostRecords.h"

namespace {

class Exports : public ::testing::Test {
protected:
    // Only one core exists at a time, so each test stops it to keep it from leaking into the next
    // test.
    void TearDown() override { ZizOvedi_Stop(); }
};

TEST_F(Exports, SecondInitializeReturnsTheSameCoreAndIgnoresItsArguments) {
    HostRecords first;
    void* core = first.Initialize();
    ASSERT_NE(core, nullptr);
    // These records differ from the first ones, with two interfaces and another device type, yet
    // the second Initialize still returns the first core.
    HostRecords second(2);
    second.device.deviceType = 99;
    EXPECT_EQ(second.Initialize(), core);
}

TEST_F(Exports, StopTwiceThenInitializeAgain) {
    HostRecords records;
    ASSERT_NE(records.Initialize(), nullptr);
    // A second Stop with no core left is accepted, and Initialize then builds a core again.
    ZizOvedi_Stop();
    ZizOvedi_Stop();
    EXPECT_NE(records.Initialize(), nullptr);
}

TEST_F(Exports, CallsWithoutACoreAreHarmlessAndReportFailure) {
    // With no core, Start reports 0, the boot-up wait returns nonzero, and the calls with no
    // result just return.
    EXPECT_EQ(ZizOvedi_Start(), 0);
    EXPECT_NE(ZizOvedi_WaitForBootupComplete(), 0);
    ZizOvedi_AddServiceRecord("abc", 1);
    ZizOvedi_RemoveServiceRecord("abc");
    ZizOvedi_UpdateNetworkInfo();
    ZizOvedi_Stop();
}

TEST_F(Exports, BadArgumentsBuildNoCore) {
    HostRecords records;
    // A null device, a null interface list, a count of 0 and a null interface entry each make
    // Initialize return null.
    EXPECT_EQ(ZizOvedi_Initialize(nullptr, records.pointers.data(), 1, nullptr,
                                  nullptr, nullptr),
              nullptr);
    EXPECT_EQ(ZizOvedi_Initialize(&records.device, nullptr, 1, nullptr, nullptr,
                                  nullptr),
              nullptr);
    EXPECT_EQ(ZizOvedi_Initialize(&records.device, records.pointers.data(), 0,
                                  nullptr, nullptr, nullptr),
              nullptr);
    const InterfaceInfo* missing[1] = {nullptr};
    EXPECT_EQ(ZizOvedi_Initialize(&records.device, missing, 1, nullptr, nullptr,
                                  nullptr),
              nullptr);
    EXPECT_EQ(ZizOvedi_Start(), 0) << "no core was kept";
}

TEST_F(Exports, ServiceCallsWithNullNamesAreIgnored) {
    HostRecords records;
    ASSERT_NE(records.Initialize(), nullptr);
    // The test passes only if these null names cause no crash.
    ZizOvedi_AddServiceRecord(nullptr, 1);
    ZizOvedi_RemoveServiceRecord(nullptr);
}

}  // namespace
