// ActionVerb: `namer action`, command 9: the host carries out its action,
// after a credential check when the device asks for one.
#include "tools/namer/cli/DeviceResult.h"
#include "tools/namer/cli/Verb.h"
#include "tools/namer/peer/HostCommand.h"

namespace peer {

namespace {

// `request` comes from RequestVerb: Convert fills it in, and Run sends it.
class ActionVerb : public RequestVerb<HostCommandRequest> {
public:
    void Define(CLI::App& sub, CommonOptions& common, int retries) override {
        AddAddressedOptions(&sub, common, retries);
        AddCredentialOptions(&sub, credentials_);
    }

    void Convert(CommonOptions& common, std::istream& in) override {
        request.device = common.Device();
        request.command = Command::HostAction;
        // May read `in` for a password file named "-" or prompt through common.askPassword; the
        // result may hold no credentials.
        request.credentials = credentials_.Convert(in, common.askPassword);
    }

    int Run(Session& session) override {
        const std::optional<uint32_t> status =
            SendHostCommand(*session.channel, request, session.notes);
        // No status means no answer came, and then no result is written.
        if (!status) return ExitFailure;
        // AskedWithOf tells StatusText whether credentials were sent, so it can explain a refusal
        // accordingly; only StatusOk exits with success.
        return WriteStatusResult(session.out, "action", request.device.mac,
                                 *status, AskedWithOf(request.credentials))
                   ? ExitSuccess
                   : ExitFailure;
    }

private:
    CredentialOptions credentials_;
};

}  // namespace

std::unique_ptr<VerbCommand> MakeActionVerb() {
    return std::make_unique<ActionVerb>();
}

}  // namespace peer
