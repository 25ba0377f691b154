// Fuzzes the bounded field readers: a short program of reads (layout in
// FieldReaderProgram.h) runs over a buffer that ends where the input ends,
// so AddressSanitizer sees any read at or past the end bound.
//
// After each read the position and the value must be what the codec
// promises: exhausted input reads as 0 or an empty string with the
// position left where the reader's contract says; otherwise the position
// advances by exactly the bytes taken, a u32 or hardware address equals
// its bytes, a string holds its bytes plus a terminator, and a varint's
// value written again reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/FieldReaderProgram.h"
#include "fuzz/Require.h"
#include "namer/wire/FieldCodec.h"

namespace {

uint32_t Left(uint32_t end, uint32_t pos) { return pos < end ? end - pos : 0; }

void CheckVarint(const uint8_t* buf, uint32_t end, uint32_t& pos) {
    const uint32_t before = pos;
    const uint32_t v = ReadVarint(buf, end, pos);
    if (before >= end) {
        FUZZ_REQUIRE(v == 0 && pos == before);
        return;
    }
    FUZZ_REQUIRE(pos > before && pos <= end && pos - before <= 5);
    FUZZ_REQUIRE(VarintSize(v) <= pos - before);
    uint8_t again[5];
    uint32_t written = 0;
    WriteVarint(v, again, written);
    FUZZ_REQUIRE(written == VarintSize(v));
    uint32_t reread = 0;
    FUZZ_REQUIRE(ReadVarint(again, written, reread) == v && reread == written);
}

// The fixed-size readers: u32 (least significant byte first) and the
// hardware address (most significant byte first).
void CheckFixed(const uint8_t* buf, uint32_t end, uint32_t& pos,
                uint32_t size) {
    const uint32_t before = pos;
    const uint64_t v =
        size == 4 ? ReadU32(buf, end, pos) : ReadHwAddress(buf, end, pos);
    if (Left(end, before) < size) {
        FUZZ_REQUIRE(v == 0 && pos == before);
        return;
    }
    FUZZ_REQUIRE(pos == before + size);
    uint64_t expected = 0;
    for (uint32_t i = 0; i < size; ++i) {
        const uint64_t b = buf[before + i];
        expected |= size == 4 ? b << (8 * i) : b << (8 * (size - 1 - i));
    }
    FUZZ_REQUIRE(v == expected);
}

void CheckString(const uint8_t* buf, uint32_t end, uint32_t& pos) {
    const uint32_t before = pos;
    const ByteString s = ReadString(buf, end, pos);
    FUZZ_REQUIRE(s.Text() != nullptr && s.Text()[s.Length()] == 0);
    if (pos == end && s.Length() == 0)
        return;  // exhausted, or an empty string last
    FUZZ_REQUIRE(before < end && pos > before && pos <= end);
    FUZZ_REQUIRE(s.Length() < pos - before);
    FUZZ_REQUIRE(std::memcmp(s.Text(), buf + pos - s.Length(), s.Length()) ==
                 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzzing::FieldReaderProgram program =
        fuzzing::DecodeProgram(data, size);
    const uint8_t* buf = program.buffer;
    const uint32_t end = program.length;
    uint32_t pos = program.start;
    for (fuzzing::Reader read : program.reads) {
        switch (read) {
        case fuzzing::VarintRead:
            CheckVarint(buf, end, pos);
            break;
        case fuzzing::U32Read:
            CheckFixed(buf, end, pos, 4);
            break;
        case fuzzing::StringRead:
            CheckString(buf, end, pos);
            break;
        default:
            CheckFixed(buf, end, pos, 6);
            break;
        }
    }
    return 0;
}
