// RecordValues: the inner layouts of the structured record values, each
// with its writer and its bounded reader, for the device and the peer-side
// tools alike (the fields themselves are in FieldCodec.h).
//
//   type  record            value
//   ----  ----------------  ----------------------------------------------
//     1   KnownDevices      { u32 address, string name } repeated
//    32   DeviceType        type byte, subtype byte
//    33   HardwareAddress   6 bytes, most significant first
//    36   NetworkSettings   flag byte (bit 0: automatic address), u32
//                           netmask, u32 gateway, u32 extra address,
//                           string settings text
//    43   ServiceList       { string name, u16 value } repeated
//
// Writers put their bytes at buf[pos] and advance pos; callers size the
// buffer with the matching ...Size function.  Readers never read past the
// value's length, and hand out places inside the value rather than copies.
#ifndef NAMER_WIRE_RECORDVALUES_H
#define NAMER_WIRE_RECORDVALUES_H

#include <stdint.h>

#include "namer/util/NamerRecord.h"
#include "namer/wire/Walker.h"

// ---- 32: device type ----

// The type byte and the subtype byte.
const uint32_t DeviceTypeSize = 2;

// ---- 33: hardware address ----

// Record 33 holding `hardwareAddress`; empty when memory ran out.
NamerRecord HardwareAddressRecord(uint64_t hardwareAddress,
                                  int32_t visibility = VisibilityFullHello);
// False when the value holds fewer than six bytes.
bool ReadHardwareAddressValue(const uint8_t* value, uint32_t length,
                              uint64_t& hardwareAddress);

// ---- 36: network settings ----

const uint8_t AutoAddressBit = 0x01;
// The flag byte and the three addresses in front of the text.
const uint32_t SettingsFixedSize = 13;

struct SettingsValue {
    bool automatic;
    uint32_t netmask;
    uint32_t gateway;
    uint32_t extraAddress;
    const uint8_t* text;  // not owned; no terminator
    uint32_t textLength;
};

uint32_t SettingsValueSize(const SettingsValue& settings);
void WriteSettingsValue(const SettingsValue& settings, uint8_t* buf,
                        uint32_t& pos);
// Reads the fields in order: an empty value has no flag byte and reads as
// not automatic, an address cut off reads as 0 and a text cut short as
// empty (text null).  True when the flag byte and all three addresses are
// there.
bool ReadSettingsValue(const uint8_t* value, uint32_t length,
                       SettingsValue& settings);

// ---- 43: service list ----

uint32_t ServiceEntrySize(uint32_t nameLength);
void WriteServiceEntry(const uint8_t* name, uint32_t nameLength, uint16_t value,
                       uint8_t* buf, uint32_t& pos);

// One entry as the reader meets it: the name is value[nameAt] onwards, the
// two value bytes are at valueAt, and the entry ends at `end`.
struct ServiceEntry {
    uint32_t nameAt;
    uint32_t nameLength;
    uint16_t value;
    uint32_t valueAt;
    uint32_t end;
};

// One step; false for an entry whose value bytes are cut off (a name cut
// short leaves none).
bool ReadServiceEntry(const uint8_t* value, uint32_t end, uint32_t& pos,
                      ServiceEntry& entry);
typedef Walker<ServiceEntry, ReadServiceEntry> ServiceListReader;

// ---- 1: known devices ----

uint32_t KnownDeviceEntrySize(uint32_t nameLength);
void WriteKnownDeviceEntry(uint32_t address, const uint8_t* name,
                           uint32_t nameLength, uint8_t* buf, uint32_t& pos);

struct KnownDeviceEntry {
    uint32_t address;  // 0 when fewer than four bytes are left
    uint32_t nameAt;
    uint32_t nameLength;
};

// One step; false for an entry whose name runs past the value.  Every
// entry moves on by at least its length byte.
bool ReadKnownDeviceEntry(const uint8_t* value, uint32_t end, uint32_t& pos,
                          KnownDeviceEntry& entry);
typedef Walker<KnownDeviceEntry, ReadKnownDeviceEntry> KnownDevicesReader;

#endif
