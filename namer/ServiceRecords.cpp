// The published service list: record 43, a run of name and value entries
// (layout in RecordValues.h) in the order names were first added.  Adding a known name updates its
// value in place; removing an entry closes the gap and lowers the record to
// visibility 1 (full hello only) until the next new name is added.
#include <string.h>

#include <new>

#include "namer/NamerCore.h"
#include "namer/wire/FieldCodec.h"
#include "namer/wire/Protocol.h"
#include "namer/wire/RecordValues.h"

namespace {

bool NameIs(const NamerRecord& list, const ServiceEntry& entry,
            const ByteString& name) {
    return entry.nameLength == name.Length() &&
           (name.Length() == 0 || memcmp(list.Data() + entry.nameAt,
                                         name.Text(), name.Length()) == 0);
}

}  // namespace

void NamerCore::AddServiceRecord(const ByteString& name, uint16_t value) {
    rt::MutexLock guard(sendLock);
    NamerRecord* r = records.Find(Record::ServiceList);
    if (r) {
        ServiceListReader entries(r->Data(), r->Length());
        ServiceEntry entry;
        while (entries.Next(entry)) {
            if (!NameIs(*r, entry, name)) continue;
            uint32_t at = entry.valueAt;
            WriteU16(value, r->MutableData(), at);
            hellos.MarkStale();
            return;
        }
    }

    const uint32_t oldLength = r ? r->Length() : 0;
    const uint32_t newLength = oldLength + ServiceEntrySize(name.Length());
    if (newLength < oldLength) return;  // 32-bit overflow: cannot be stored
    uint8_t* entries = new (std::nothrow) uint8_t[newLength];
    if (!entries) return;
    if (oldLength) memcpy(entries, r->Data(), oldLength);
    uint32_t pos = oldLength;
    WriteServiceEntry(reinterpret_cast<const uint8_t*>(name.Text()),
                      name.Length(), value, entries, pos);
    SetRecord(Record::ServiceList, newLength, entries, VisibilityEveryHello);
    delete[] entries;
}

void NamerCore::RemoveServiceRecord(const ByteString& name) {
    rt::MutexLock guard(sendLock);
    const NamerRecord* r = records.Find(Record::ServiceList);
    if (!r) return;
    ServiceListReader entries(r->Data(), r->Length());
    ServiceEntry entry;
    uint32_t start = 0;
    while (entries.Next(entry)) {
        if (NameIs(*r, entry, name)) {
            const uint32_t newLength = r->Length() - (entry.end - start);
            uint8_t* rest =
                new (std::nothrow) uint8_t[newLength ? newLength : 1];
            if (!rest) return;
            memcpy(rest, r->Data(), start);
            memcpy(rest + start, r->Data() + entry.end,
                   r->Length() - entry.end);
            SetRecord(Record::ServiceList, newLength, rest,
                      VisibilityFullHello);
            delete[] rest;
            return;
        }
        start = entry.end;
    }
}
