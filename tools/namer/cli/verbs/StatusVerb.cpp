// StatusVerb: `namer status`, command 7: the status of the device's host.
#include "tools/namer/cli/DeviceResult.h"
#include "tools/namer/cli/Verb.h"
#include "tools/namer/peer/HostCommand.h"

namespace peer {

namespace {

// Sends the host-status command (Command::HostStatus) to one addressed device through
// SendHostCommand and writes the returned status code as that device's result. It takes no options
// beyond the addressing ones.
class StatusVerb : public RequestVerb<HostCommandRequest> {
public:
    void Define(CLI::App& sub, CommonOptions& common, int retries) override {
        AddAddressedOptions(&sub, common, retries);
    }

    void Convert(CommonOptions& common, std::istream&) override {
        request.device = common.Device();
        request.command = Command::HostStatus;
    }

    int Run(Session& session) override {
        const std::optional<uint32_t> status =
            SendHostCommand(*session.channel, request, session.notes);
        // No answer means nothing is written.
        if (!status) return ExitFailure;
        // The exit follows WriteStatusResult's verdict on the status.
        return WriteStatusResult(session.out, "status", request.device.mac,
                                 *status)
                   ? ExitSuccess
                   : ExitFailure;
    }
};

}  // namespace

std::unique_ptr<VerbCommand> MakeStatusVerb() {
    return std::make_unique<StatusVerb>();
}

}  // namespace peer
