// The published service list: record 43, a run of entries
//
//   +-----------------------------+----------------------+
//   | name: varint n, n bytes     | value: u16, LSB first|
//   +-----------------------------+----------------------+
//
// in the order names were first added.  Adding a known name updates its
// value in place; removing an entry closes the gap and lowers the record to
// visibility 1 (full hello only) until the next new name is added.
#include <string.h>

#include <new>

#include "namer/NamerCore.h"
#include "namer/wire/FieldCodec.h"
#include "namer/wire/Protocol.h"

namespace {

const uint32_t ValueSize = 2;

// Walks the entries of a service list value.  Each step leaves `end` after
// the entry and `valueAt` on its two value bytes; an entry whose value
// bytes are cut off ends the walk.
struct ServiceWalk {
    const uint8_t* data;
    uint32_t length;
    uint32_t end;

    bool Next(ByteString& name, uint32_t& valueAt) {
        if (end >= length) return false;
        name = ReadString(data, length, end);
        if (length - end < ValueSize) return false;
        valueAt = end;
        end += ValueSize;
        return true;
    }
};

}  // namespace

void NamerCore::AddServiceRecord(const ByteString& name, uint16_t value) {
    rt::MutexLock guard(sendLock);
    NamerRecord* r = records.Find(Record::ServiceList);
    if (r) {
        ServiceWalk walk = {r->Data(), r->Length(), 0};
        ByteString entry;
        uint32_t valueAt = 0;
        while (walk.Next(entry, valueAt)) {
            if (!entry.Equals(name)) continue;
            r->MutableData()[valueAt] = static_cast<uint8_t>(value & 0xFF);
            r->MutableData()[valueAt + 1] = static_cast<uint8_t>(value >> 8);
            helloCacheValid = false;
            return;
        }
    }

    const uint32_t oldLength = r ? r->Length() : 0;
    const uint32_t newLength =
        oldLength + VarintSize(name.Length()) + name.Length() + ValueSize;
    if (newLength < oldLength) return;  // 32-bit overflow: cannot be stored
    uint8_t* entries = new (std::nothrow) uint8_t[newLength];
    if (!entries) return;
    if (oldLength) memcpy(entries, r->Data(), oldLength);
    uint32_t pos = oldLength;
    WriteString(reinterpret_cast<const uint8_t*>(name.Text()), name.Length(),
                entries, pos);
    entries[pos++] = static_cast<uint8_t>(value & 0xFF);
    entries[pos++] = static_cast<uint8_t>(value >> 8);
    SetRecord(Record::ServiceList, newLength, entries, VisibilityEveryHello);
    delete[] entries;
}

void NamerCore::RemoveServiceRecord(const ByteString& name) {
    rt::MutexLock guard(sendLock);
    const NamerRecord* r = records.Find(Record::ServiceList);
    if (!r) return;
    ServiceWalk walk = {r->Data(), r->Length(), 0};
    ByteString entry;
    uint32_t start = 0;
    uint32_t valueAt = 0;
    while (walk.Next(entry, valueAt)) {
        if (entry.Equals(name)) {
            const uint32_t newLength = r->Length() - (walk.end - start);
            uint8_t* rest = new (std::nothrow) uint8_t[newLength ? newLength : 1];
            if (!rest) return;
            memcpy(rest, r->Data(), start);
            memcpy(rest + start, r->Data() + walk.end, r->Length() - walk.end);
            SetRecord(Record::ServiceList, newLength, rest, VisibilityFullHello);
            delete[] rest;
            return;
        }
        start = walk.end;
    }
}
