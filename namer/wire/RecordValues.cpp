// RecordValues: writers and bounded readers of the structured record values.
#include "namer/wire/RecordValues.h"

#include "namer/wire/FieldCodec.h"
#include "namer/wire/Protocol.h"

NamerRecord HardwareAddressRecord(uint64_t hardwareAddress,
                                  int32_t visibility) {
    // The buffer holds exactly six bytes; WriteHwAddress advances pos to 6, which is the length
    // handed to the record.
    uint8_t value[HardwareAddressSize];
    uint32_t pos = 0;
    WriteHwAddress(hardwareAddress, value, pos);
    return NamerRecord(Record::HardwareAddress, value, pos, visibility);
}

bool ReadHardwareAddressValue(const uint8_t* value, uint32_t length,
                              uint64_t& hardwareAddress) {
    // Bytes after the sixth are ignored.
    if (length < HardwareAddressSize) return false;
    uint32_t pos = 0;
    hardwareAddress = ReadHwAddress(value, length, pos);
    return true;
}

uint32_t SettingsValueSize(const SettingsValue& settings) {
    // A five-byte text gives 13 + 1 + 5 = 19 bytes.
    return SettingsFixedSize + VarintSize(settings.textLength) +
           settings.textLength;
}

void WriteSettingsValue(const SettingsValue& settings, uint8_t* buf,
                        uint32_t& pos) {
    // Only bit 0 of the flag byte is ever written.
    buf[pos++] = settings.automatic ? AutoAddressBit : 0;
    WriteU32(settings.netmask, buf, pos);
    WriteU32(settings.gateway, buf, pos);
    WriteU32(settings.extraAddress, buf, pos);
    WriteString(settings.text, settings.textLength, buf, pos);
}

bool ReadSettingsValue(const uint8_t* value, uint32_t length,
                       SettingsValue& settings) {
    settings.automatic = length > 0 && (value[0] & AutoAddressBit) != 0;
    // Reading starts at 1 even for an empty value. The readers treat a position past the end as
    // exhausted, so each address then reads as 0 and the text as absent.
    uint32_t pos = 1;
    settings.netmask = ReadU32(value, length, pos);
    settings.gateway = ReadU32(value, length, pos);
    settings.extraAddress = ReadU32(value, length, pos);
    uint32_t at, n;
    const bool hasText = ReadStringPlace(value, length, pos, at, n);
    settings.text = hasText ? value + at : 0;
    // ReadStringPlace zeroes n on failure, so a missing text always has length 0.
    settings.textLength = n;
    // The result depends only on the fixed part, so a text cut short still returns true.
    return length >= SettingsFixedSize;
}

uint32_t ServiceEntrySize(uint32_t nameLength) {
    return VarintSize(nameLength) + nameLength + U16Size;
}

void WriteServiceEntry(const uint8_t* name, uint32_t nameLength, uint16_t value,
                       uint8_t* buf, uint32_t& pos) {
    WriteString(name, nameLength, buf, pos);
    WriteU16(value, buf, pos);
}

bool ReadServiceEntry(const uint8_t* value, uint32_t end, uint32_t& pos,
                      ServiceEntry& entry) {
    // The string's result is not checked here. On failure pos is at end, so the test below sees no
    // value bytes and returns false.
    ReadStringPlace(value, end, pos, entry.nameAt, entry.nameLength);
    entry.valueAt = pos;
    // After ReadStringPlace, pos is never past end, so this subtraction cannot wrap.
    if (end - pos < U16Size) return false;
    entry.value = ReadU16(value, end, pos);
    entry.end = pos;
    return true;
}

uint32_t KnownDeviceEntrySize(uint32_t nameLength) {
    // A three-byte name takes 4 + 1 + 3 = 8 bytes.
    return U32Size + VarintSize(nameLength) + nameLength;
}

void WriteKnownDeviceEntry(uint32_t address, const uint8_t* name,
                           uint32_t nameLength, uint8_t* buf, uint32_t& pos) {
    WriteU32(address, buf, pos);
    WriteString(name, nameLength, buf, pos);
}

bool ReadKnownDeviceEntry(const uint8_t* value, uint32_t end, uint32_t& pos,
                          KnownDeviceEntry& entry) {
    // With fewer than four bytes left, the address reads as 0 and pos stays, so the name is read
    // from the same place.
    entry.address = ReadU32(value, end, pos);
    return ReadStringPlace(value, end, pos, entry.nameAt, entry.nameLength);
}
