// QueryAnswer: whether and how the device answers a discovery query, as a
// function of the query's records and the device's own: no threads, no
// lock, no sending.  HandleQuery (DeviceCommands.cpp) calls it under
// sendLock and posts the hello it asks for.
#ifndef NAMER_QUERYANSWER_H
#define NAMER_QUERYANSWER_H

#include <stdint.h>

#include "namer/RecordTable.h"
#include "namer/util/RecordList.h"

enum QueryAnswer {
    QueryUnanswered,   // a record differs, or KnownDevices lists the device
    QueryAnsweredNow,  // the full hello at once: the query named the device
    QueryAnsweredLate  // a short hello after a random delay
};

// Compares the query's records of types 32 to 127 with the stored ones
// (record 32: a subtype of 0 matches any; record 34: letters compared
// regardless of case when the stored name is ASCII) and looks for this
// device, `ownAddress` with the stored name, in every KnownDevices record.
// A query that names the device is answered at once unless `flags` asks
// for an answer to everyone.
QueryAnswer AnswerQuery(const RecordList& query, const RecordTable& table,
                        uint32_t ownAddress, uint8_t flags);

#endif
