// PayloadNamesDevice: which payloads name a device, including record 33
// values that are too short, too long, or cut off by the payload's end.
#include <gtest/gtest.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "namer/wire/RecordWalker.h"
#include "tests/wire/WireTestSupport.h"

namespace {

const uint64_t Device = 0x001122334455ULL;

struct AddressingCase {
    const char* name;
    Bytes payload;
    uint64_t device;
    bool named;
};

const std::vector<AddressingCase> Cases = {
    {"empty_payload", {}, Device, false},
    {"own_address",
     {0x21, 0x06, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55},
     Device,
     true},
    {"other_address",
     {0x21, 0x06, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF},
     Device,
     false},
    {"address_after_other_record",
     {0x22, 0x01, 0x41, 0x21, 0x06, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55},
     Device,
     true},
    // The six bytes after the length are compared whatever it declares.
    {"declared_two_bytes_compared_on_six",
     {0x21, 0x02, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55},
     Device,
     true},
    {"declared_eight_bytes_walk_goes_on",
     {0x21, 0x08, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x00, 0x00, 0x21, 0x06,
      0x00, 0x11, 0x22, 0x33, 0x44, 0x55},
     Device,
     true},
    // A length past the end is still compared, then ends the walk.
    {"incomplete_record_compared",
     {0x21, 0x7F, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55},
     Device,
     true},
    {"walk_ends_at_incomplete_record",
     {0x22, 0x7F, 0x21, 0x06, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55},
     Device,
     false},
    {"length_near_2_pow_32_does_not_wrap",
     {0x22, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x21, 0x06, 0x00, 0x11, 0x22, 0x33,
      0x44, 0x55},
     Device,
     false},
    // Fewer than six bytes read as address 0.
    {"cut_address_reads_as_zero", {0x21, 0x06, 0x00, 0x11}, 0, true},
    {"cut_address_is_not_the_device", {0x21, 0x06, 0x00, 0x11}, Device, false},
    {"type_byte_alone_reads_as_zero", {0x21}, 0, true},
};

class AddressingTest : public ::testing::TestWithParam<AddressingCase> {};

TEST_P(AddressingTest, NamesTheDeviceOrNot) {
    const AddressingCase& c = GetParam();
    EXPECT_EQ(
        PayloadNamesDevice(c.payload.data(),
                           static_cast<uint32_t>(c.payload.size()), c.device),
        c.named);
}

INSTANTIATE_TEST_SUITE_P(
    Payloads, AddressingTest, ::testing::ValuesIn(Cases),
    [](const ::testing::TestParamInfo<AddressingCase>& info) {
        return std::string(info.param.name);
    });

}  // namespace
