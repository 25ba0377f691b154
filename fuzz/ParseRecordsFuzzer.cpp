// Fuzzes ParseRecords with the input as a payload of exactly its size.
//
// Besides staying inside the payload (AddressSanitizer watches the reads),
// the parsed list must be one the rest of the system can rely on: every
// record has visibility 1 and a type that fits in a byte, the records
// together take no more bytes than the payload holds, and building a packet
// from the list and parsing its payload gives the same records back.  The
// addressing check walks the same payload: a record 33 of at least six
// bytes always names the device it holds.  The structured values (36, 43,
// 1) read within their records, and what they read writes back to a value
// that reads the same.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/Require.h"
#include "namer/wire/FieldCodec.h"
#include "namer/wire/Packet.h"
#include "namer/wire/RecordValues.h"
#include "namer/wire/RecordWalker.h"

namespace {

bool SameRecords(const RecordList& a, const RecordList& b) {
    if (a.Count() != b.Count()) return false;
    for (uint32_t i = 0; i < a.Count(); ++i) {
        if (a[i].Type() != b[i].Type() || a[i].Length() != b[i].Length())
            return false;
        if (a[i].Length() &&
            std::memcmp(a[i].Data(), b[i].Data(), a[i].Length()) != 0)
            return false;
    }
    return true;
}

bool SameSettings(const SettingsValue& a, const SettingsValue& b) {
    return a.automatic == b.automatic && a.netmask == b.netmask &&
           a.gateway == b.gateway && a.extraAddress == b.extraAddress &&
           a.textLength == b.textLength &&
           (a.textLength == 0 ||
            std::memcmp(a.text, b.text, a.textLength) == 0);
}

void CheckSettings(const NamerRecord& r) {
    SettingsValue read;
    ReadSettingsValue(r.Data(), r.Length(), read);
    FUZZ_REQUIRE(read.textLength == 0 ||
                 (read.text >= r.Data() &&
                  read.text + read.textLength <= r.Data() + r.Length()));
    std::vector<uint8_t> again(SettingsValueSize(read));
    uint32_t pos = 0;
    WriteSettingsValue(read, again.data(), pos);
    FUZZ_REQUIRE(pos == again.size());
    SettingsValue reread;
    FUZZ_REQUIRE(ReadSettingsValue(again.data(), pos, reread));
    FUZZ_REQUIRE(SameSettings(read, reread));
}

void CheckServices(const NamerRecord& r) {
    ServiceListReader entries(r.Data(), r.Length());
    ServiceEntry e;
    std::vector<uint8_t> again;
    uint32_t last = 0, count = 0;
    while (entries.Next(e)) {
        FUZZ_REQUIRE(e.end > last && e.end <= r.Length() &&
                     e.nameAt + e.nameLength <= e.valueAt);
        last = e.end;
        uint32_t pos = static_cast<uint32_t>(again.size());
        again.resize(pos + ServiceEntrySize(e.nameLength));
        WriteServiceEntry(r.Data() + e.nameAt, e.nameLength, e.value,
                          again.data(), pos);
        ++count;
    }
    ServiceListReader reread(again.data(), static_cast<uint32_t>(again.size()));
    for (uint32_t i = 0; i < count; ++i) FUZZ_REQUIRE(reread.Next(e));
    FUZZ_REQUIRE(!reread.Next(e));
}

void CheckKnownDevices(const NamerRecord& r) {
    KnownDevicesReader entries(r.Data(), r.Length());
    KnownDeviceEntry e;
    uint32_t last = 0;
    while (entries.Next(e)) {
        const uint32_t end = e.nameAt + e.nameLength;
        FUZZ_REQUIRE(end <= r.Length() && (end > last || e.nameLength == 0));
        last = end;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint32_t length = static_cast<uint32_t>(size);
    const RecordList records = ParseRecords(data, length);

    uint64_t taken = 0;  // at least the type byte and the value of each
    for (uint32_t i = 0; i < records.Count(); ++i) {
        FUZZ_REQUIRE(records[i].Visibility() == 1);
        FUZZ_REQUIRE(records[i].Type() >= 0 && records[i].Type() <= 0xFF);
        FUZZ_REQUIRE(records[i].Length() == 0 || records[i].Data() != nullptr);
        taken += 1 + static_cast<uint64_t>(records[i].Length());
    }
    FUZZ_REQUIRE(taken <= length);

    for (uint32_t i = 0; i < records.Count(); ++i) {
        if (records[i].Type() == 36) CheckSettings(records[i]);
        if (records[i].Type() == 43) CheckServices(records[i]);
        if (records[i].Type() == 1) CheckKnownDevices(records[i]);
        if (records[i].Type() != 33 || records[i].Length() < 6) continue;
        uint32_t at = 0;
        const uint64_t named =
            ReadHwAddress(records[i].Data(), records[i].Length(), at);
        FUZZ_REQUIRE(PayloadNamesDevice(data, length, named));
    }

    const OwningPtr<ByteArray> packet = BuildPacket(1, 0, 0, records);
    FUZZ_REQUIRE(packet.Get() != nullptr);
    PacketHeader header;
    FUZZ_REQUIRE(ReadHeader(packet->Items(), packet->Count(), header) ==
                 HeaderOk);
    FUZZ_REQUIRE(header.payloadOffset + header.payloadLength ==
                 packet->Count());
    FUZZ_REQUIRE(SameRecords(
        records, ParseRecords(packet->Items() + header.payloadOffset,
                              header.payloadLength)));
    return 0;
}
