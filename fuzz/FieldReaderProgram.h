// FieldReaderProgram: the input layout of the field-readers fuzzer, a
// short program of reads followed by the buffer they read.
//
//   +---------+------+---------------------------------------------------+
//   | offset  | size | content                                           |
//   +---------+------+---------------------------------------------------+
//   | 0       | 1    | c: number of reads, taken modulo 17               |
//   | 1       | c    | one reader per byte, taken modulo 4:              |
//   |         |      |   0 ReadVarint  1 ReadU32  2 ReadString           |
//   |         |      |   3 ReadHwAddress                                 |
//   | 1 + c   | 1    | position of the first read (may lie past the end) |
//   | 2 + c   | rest | the buffer; its end bound is the input's end      |
//   +---------+------+---------------------------------------------------+
//
// An input that ends early yields the reads it holds, start 0 and an empty
// buffer.  The seed tool writes seeds in this layout from record values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzzing {

enum Reader : uint8_t {
    VarintRead,
    U32Read,
    StringRead,
    HwAddressRead,
    ReaderCount
};

const uint8_t MaxReads = 16;

struct FieldReaderProgram {
    std::vector<Reader> reads;
    uint32_t start = 0;
    const uint8_t* buffer = nullptr;
    uint32_t length = 0;
};

inline FieldReaderProgram DecodeProgram(const uint8_t* data, size_t size) {
    FieldReaderProgram program;
    size_t at = 0;
    const size_t count = size > 0 ? data[at++] % (MaxReads + 1) : 0;
    for (size_t i = 0; i < count && at < size; ++i)
        program.reads.push_back(static_cast<Reader>(data[at++] % ReaderCount));
    if (at < size) program.start = data[at++];
    program.buffer = data + at;
    program.length = static_cast<uint32_t>(size - at);
    return program;
}

inline std::vector<uint8_t> EncodeProgram(const std::vector<Reader>& reads,
                                          uint8_t start,
                                          const std::vector<uint8_t>& buffer) {
    std::vector<uint8_t> out;
    out.push_back(static_cast<uint8_t>(reads.size()));
    for (Reader r : reads) out.push_back(r);
    out.push_back(start);
    out.insert(out.end(), buffer.begin(), buffer.end());
    return out;
}

}  // namespace fuzzing
