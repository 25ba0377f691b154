// GetVerb: `namer get`, records read with command 10 (see
// peer/ReadRecords.h for how the outcome is judged).  In JSON and CSV each
// record asked for is one entry (type, name, held, value; CSV: after the
// device's mac); the status shows in JSON only.
#include "tools/namer/cli/DeviceResult.h"
#include "tools/namer/cli/OptionChecks.h"
#include "tools/namer/cli/Verb.h"
#include "tools/namer/output/RecordJson.h"
#include "tools/namer/peer/AddressText.h"
#include "tools/namer/peer/ProtocolNames.h"
#include "tools/namer/peer/ReadRecords.h"
#include "tools/namer/peer/RecordText.h"

namespace peer {

namespace {

// Serves as the parse-time check on types. That is what lets Convert dereference ParseRecordType
// without testing it.
bool ValidRecordType(const std::string& text) {
    return ParseRecordType(text).has_value();
}

class GetVerb : public RequestVerb<ReadRecordsRequest> {
public:
    void Define(CLI::App& sub, CommonOptions& common, int retries) override {
        AddAddressedOptions(&sub, common, retries);
        // The option is required, so at least one type reaches the request.
        sub.add_option("types", types_,
                       "Record types: numbers or " + RecordTypeWords())
            ->required()
            ->check(Checked("TYPE", "a record type (0..255 or a name)",
                            ValidRecordType));
    }

    // Keeps the types in the order given on the command line; a type repeated on the command line
    // is pushed twice.
    void Convert(CommonOptions& common, std::istream&) override {
        request.device = common.Device();
        for (const std::string& type : types_)
            request.types.push_back(*ParseRecordType(type));
    }

    // When ReadRecords returns nothing, it fails before any result is started, so nothing is
    // printed to out.
    int Run(Session& session) override {
        const std::optional<RecordsRead> read =
            ReadRecords(*session.channel, request, session.notes);
        if (!read) return ExitFailure;
        Writer& out = session.out;
        StartDeviceResult(out, "get", request.device.mac);
        out.StartList(
            "records",
            ListShape{{}, {}, {"mac", "type", "name", "held", "value"}, false});
        // Held records come first, then the missing ones. Each is written as a text line and as a
        // JSON item, so the order of records on the command line is not kept across the two
        // groups.
        for (const WireRecord& record : read->records) {
            out.Text(RecordLine(record));
            out.Item(Row{RecordToJson(record), {}, {}});
        }
        // A missing type gets an entry of the same shape as a held one, with held false and a null
        // value, so JSON readers see every type that was asked for.
        for (uint8_t type : read->missing) {
            out.Text(RecordTypeName(type) + ": not held by the device");
            out.Item(Row{{{"type", type},
                          {"name", RecordTypeName(type)},
                          {"held", false},
                          {"value", nullptr}},
                         {},
                         {}});
        }
        out.EndList();
        // Written after the list closes, both as an attribute and as a text line.
        AttrStatus(out, read->status);
        out.Text("status: " + StatusText(read->status));
        out.End();
        // The exit code follows Succeeded, not whether any record was returned.
        return read->Succeeded() ? ExitSuccess : ExitFailure;
    }

private:
    std::vector<std::string> types_;
};

}  // namespace

std::unique_ptr<VerbCommand> MakeGetVerb() {
    return std::make_unique<GetVerb>();
}

}  // namespace peer
