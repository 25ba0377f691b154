// HelloRecords: the identity records of an interface and the stored records
// that each kind of announcement carries.
#include "namer/HelloRecords.h"

#include <string.h>

#include "namer/wire/FieldCodec.h"
#include "namer/wire/Protocol.h"
#include "namer/wire/RecordValues.h"

namespace {

const uint32_t IdentityRecordCount = 4;

// Appends `record` and tells whether the list now ends with a complete
// copy of it (a copy whose bytes could not be allocated is left empty).
bool AppendComplete(RecordList& list, const NamerRecord& record) {
    const int32_t at = list.Append(record);
    return at >= 0 &&
           list[static_cast<uint32_t>(at)].Length() == record.Length();
}

// Record 36 of an interface (layout in RecordValues.h); empty when memory
// ran out.
NamerRecord NetworkSettingsRecord(const NetworkInterfaceBase& n) {
    const char* text = n.getSettingsText();
    const SettingsValue settings = {n.isAutoAddress(),
                                    n.getNetmask(),
                                    n.getGateway(),
                                    n.getExtraAddress(),
                                    reinterpret_cast<const uint8_t*>(text),
                                    static_cast<uint32_t>(strlen(text))};
    const uint32_t length = SettingsValueSize(settings);
    NamerRecord record(Record::NetworkSettings, 0, length,
                       VisibilityEveryHello);
    if (record.Length() != length) return record;
    uint32_t pos = 0;
    WriteSettingsValue(settings, record.MutableData(), pos);
    return record;
}

}  // namespace

bool AddIdentityRecords(RecordList& list, const NetworkInterfaceBase& n,
                        uint64_t deviceMac) {
    const uint32_t before = list.Count();

    const char* name = n.getName();

    uint8_t address[U32Size];
    uint32_t addressEnd = 0;
    WriteU32(n.getAddress(), address, addressEnd);

    const bool complete =
        AppendComplete(
            list, HardwareAddressRecord(deviceMac, VisibilityEveryHello)) &&
        AppendComplete(list, NamerRecord(Record::Name,
                                         reinterpret_cast<const uint8_t*>(name),
                                         static_cast<uint32_t>(strlen(name)),
                                         VisibilityEveryHello)) &&
        AppendComplete(list, NamerRecord(Record::Address, address, addressEnd,
                                         VisibilityEveryHello)) &&
        AppendComplete(list, NetworkSettingsRecord(n));
    if (!complete)
        list.Erase(static_cast<int32_t>(before),
                   static_cast<int32_t>(IdentityRecordCount));
    return complete;
}

bool AppendStoredRecords(RecordList& list, const RecordList& table,
                         bool withFullOnly) {
    for (uint32_t i = 0; i < table.Count(); ++i) {
        const int32_t visibility = table[i].Visibility();
        const bool carried =
            visibility == VisibilityEveryHello ||
            (withFullOnly && visibility == VisibilityFullHello);
        if (carried && !AppendComplete(list, table[i])) return false;
    }
    return true;
}
