// DeviceResult: the fields every addressed verb reports.
#include "tools/namer/cli/DeviceResult.h"

#include "namer/wire/Protocol.h"
#include "tools/namer/peer/AddressText.h"
#include "tools/namer/peer/ProtocolNames.h"

namespace peer {

void StartDeviceResult(Writer& out, const std::string& command, uint64_t mac,
                       std::vector<std::string> csvFields) {
    // Opens the result before any attribute, so "mac" is the first field written after the
    // command; `csvFields` goes through unchanged as the CSV columns.
    out.Start(command, ResultShape{true, false, std::move(csvFields)});
    out.Attr("mac", FormatMac(mac));
}

void AttrStatus(Writer& out, uint32_t status) {
    // The word and the number go out as two fields, so a reader can match on either, even when
    // StatusName has no word it knows for a code.
    out.Attr("status", StatusName(status));
    out.Attr("statusCode", status);
}

bool WriteStatusResult(Writer& out, const std::string& command, uint64_t mac,
                       uint32_t status, AskedWith asked) {
    // The three CSV columns match the three attributes written: "mac" by StartDeviceResult,
    // "status" and "statusCode" by AttrStatus.
    StartDeviceResult(out, command, mac, {"mac", "status", "statusCode"});
    AttrStatus(out, status);
    out.Text("status: " + StatusText(status, asked));
    out.End();
    // The result is written in full for any status; only StatusOk counts as success for the
    // caller's exit status.
    return status == StatusOk;
}

}  // namespace peer
