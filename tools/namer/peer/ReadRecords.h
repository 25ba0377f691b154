// ReadRecords: command 10, the records a device stores.
//
// A device judges every record of the request, including the record 33
// that addresses it, and no device stores a record 33: so its answer says
// StatusUnknownRecord even when every record asked for came back.  The
// outcome is therefore judged by the records returned: when each type
// asked for is in the answer, StatusUnknownRecord can only mean the
// request's own record 33, and the read is StatusOk.
#ifndef TOOLS_NAMER_PEER_READRECORDS_H
#define TOOLS_NAMER_PEER_READRECORDS_H

#include <optional>
#include <vector>

#include "tools/namer/peer/Route.h"

namespace peer {

struct ReadRecordsRequest {
    Addressing device;
    std::vector<uint8_t> types;  // record types, in the order asked
};

struct RecordsRead {
    // The device's status, StatusOk when it refused only the request's own
    // record 33.
    uint32_t status = 0;
    // The records asked for, in the order of the answer (the record 33 the
    // device adds to every answer only when it was asked for).
    std::vector<WireRecord> records;
    // The types asked for that the answer lacks, each once.
    std::vector<uint8_t> missing;

    // Every type came back with StatusOk.
    bool Succeeded() const;
};

// Nothing when the device did not answer (noted).
std::optional<RecordsRead> ReadRecords(DatagramChannel& channel,
                                       const ReadRecordsRequest& request,
                                       const Notes& notes);

}  // namespace peer

#endif
