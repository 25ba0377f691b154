// HelloRecords: the record lists of the device's own announcements.
//
// A hello or boot-up probe of an interface carries, in this order, the
// identity records 33 (hardware address), 34 (name), 35 (address) and 36
// (network settings) of that interface, then stored records of the table
// in table order.  These functions build those lists and nothing else: no
// lock, no thread, no sending.  Callers that read an interface's name or
// the core's table once the threads run hold the core's `sendLock`.
#ifndef NAMER_HELLORECORDS_H
#define NAMER_HELLORECORDS_H

#include <stdint.h>

#include "namer/NetworkInterfaceBase.h"
#include "namer/util/RecordList.h"

// Appends the four identity records of interface `n` for the device
// `deviceMac`, or none of them when memory ran out; true when all four
// are there.
bool AddIdentityRecords(RecordList& list, const NetworkInterfaceBase& n,
                        uint64_t deviceMac);

// Appends copies of the stored records of `table` that a packet carries,
// in table order: visibility 0 always, visibility 1 as well when
// `withFullOnly`.  False when memory ran out.
bool AppendStoredRecords(RecordList& list, const RecordList& table,
                         bool withFullOnly);

#endif
