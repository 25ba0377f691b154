// SupportsVerb: `namer supports`, whether the device serves a command
// (the command with flag 0x20).
#include "namer/wire/Protocol.h"
#include "tools/namer/cli/DeviceResult.h"
#include "tools/namer/cli/OptionChecks.h"
#include "tools/namer/cli/Verb.h"
#include "tools/namer/peer/HostCommand.h"
#include "tools/namer/peer/ProtocolNames.h"

namespace peer {

namespace {

// Asks one device whether it serves a command given by number or by name, and reports whether it
// is supported, supported only during boot-up, or not supported. ValidCommand is the parse-time
// check behind the positional argument, so Convert can take ParseCommand's result without testing
// it. Run sends the question through AskSupport and writes both a structured result and one text
// line.
bool ValidCommand(const std::string& text) {
    return ParseCommand(text).has_value();
}

class SupportsVerb : public RequestVerb<SupportRequest> {
public:
    void Define(CLI::App& sub, CommonOptions& common, int retries) override {
        AddAddressedOptions(&sub, common, retries);
        sub.add_option("command", command_,
                       "Command: a number or " + CommandWords())
            ->required()
            ->check(Checked("CMD", "a command (0..4294967295 or a name)",
                            ValidCommand));
    }

    void Convert(CommonOptions& common, std::istream&) override {
        request.device = common.Device();
        // The dereference relies on the ValidCommand check having already passed during parsing.
        request.command = *ParseCommand(command_);
    }

    int Run(Session& session) override {
        const std::optional<uint32_t> status =
            AskSupport(*session.channel, request, session.notes);
        if (!status) return ExitFailure;
        Writer& out = session.out;
        StartDeviceResult(
            out, "supports", request.device.mac,
            {"mac", "asked", "askedName", "supported", "status", "statusCode"});
        AttrStatus(out, *status);
        const std::string name = CommandName(request.command);
        out.Attr("asked", request.command);
        out.Attr("askedName", name);
        out.Attr("supported", *status == StatusOk);
        std::string line = name;
        // The number is added only when CommandName gave more than its digits, so an unnamed
        // command is not printed twice.
        if (name != std::to_string(request.command))
            line += " (" + std::to_string(request.command) + ")";
        if (*status == StatusOk)
            line += ": supported";
        else if (*status == StatusBootOnly)
            line += ": only during boot-up";
        else if (*status == StatusNotSupported)
            line += ": not supported";
        else
            line += ": not supported (" + StatusText(*status) + ")";
        out.Text(line);
        out.End();
        // Only StatusOk exits with success; a boot-only answer counts as failure.
        return *status == StatusOk ? ExitSuccess : ExitFailure;
    }

private:
    std::string command_;
};

}  // namespace

std::unique_ptr<VerbCommand> MakeSupportsVerb() {
    return std::make_unique<SupportsVerb>();
}

}  // namespace peer
