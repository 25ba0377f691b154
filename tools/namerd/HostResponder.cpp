// HostResponder: credential check, hook environments and log lines.
#include "tools/namerd/HostResponder.h"

#include <cstring>

#include "namer/wire/Protocol.h"
#include "tools/namerd/AddressText.h"
#include "tools/namerd/Log.h"
#include "tools/namerd/PeerText.h"

namespace namerd {

namespace {

// A zero-terminated field as text; none when the terminator is missing.
template <size_t N>
std::optional<std::string> FieldText(const char (&field)[N]) {
    const size_t length = strnlen(field, N);
    // A length equal to N means no terminator was found inside the field. For example, 16 non-zero
    // bytes in a char[16] give none.
    if (length == N) return std::nullopt;
    return std::string(field, length);
}

bool IsHostCommandCode(int32_t code) {
    // Any other code is answered with StatusNotSupported and runs no hook.
    return code == HostCodeAction || code == HostCodeStatus ||
           code == HostCodeSettingsNotify || code == HostCodeBootAction;
}

// Runs the hook when the gate admits a run of `kind`.  A refusal is
// always logged when `alwaysLogBusy` (the runs that follow a credential
// check are rare), else only in detail, since a peer can ask for the others
// as often as it likes.
int32_t RunAndLog(const HostSetup& setup, const std::string& kind,
                  const HookRequest& request, const std::string& what,
                  bool alwaysLogBusy) {
    // A refused run returns Busy without calling Finish, since nothing was started and the kind's
    // next start time stays as it was.
    if (!setup.hookGate->TryStart(kind)) {
        const std::string line =
            what + ": busy (a hook runs or this one ran moments ago), result " +
            std::to_string(Busy);
        if (alwaysLogBusy)
            LogWarning(line);
        else
            LogDetail(line);
        return Busy;
    }
    LogDetail(what + ": running " + request.path);
    const HookOutcome outcome = RunHook(request);
    // RunHook returns in every case, including a failed start and a time-out, so the gate is
    // always released. The pause is counted from the moment the hook ended.
    setup.hookGate->Finish(kind);
    const int32_t result = HookResult(outcome);
    const std::string line = what + ": hook " +
                             DescribeOutcome(outcome, request.timeout) +
                             ", result " + std::to_string(result);
    // Only a result of 0 is logged as a plain line; a non-zero exit, a signal, a time-out or a
    // failed start is logged as a warning.
    if (result == 0)
        LogLine(line);
    else
        LogWarning(line);
    return result;
}

}  // namespace

// Each hook environment begins with this fixed search path. The hook gets no other variables from
// the daemon, only those listed in its request.
const char* const HookPath =
    "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

int32_t AnswerCredentials(const HostSetup& setup,
                          const CredentialBlock& block) {
    const std::optional<std::string> user = FieldText(block.userName);
    // Both texts must end inside their fields before Check is called. Check then receives a
    // password that is surely terminated, and an unterminated block is refused without looking up
    // the user.
    if (!user || strnlen(block.password, sizeof block.password) ==
                     sizeof block.password) {
        LogWarning("credentials: refused (texts not terminated), status " +
                   std::to_string(CredentialsRefused));
        return CredentialsRefused;
    }
    return setup.credentials->Check(*user, block.password);
}

HookRequest SettingsHookRequest(const HostSetup& setup,
                                const InterfaceInfo& proposed) {
    HookRequest request;
    request.path = setup.settingsHook;
    request.timeout = setup.hookTimeout;
    // NAMER_INTERFACE is the daemon's first interface, not the proposed name. Addresses go through
    // FormatIpv4, and the name and settings text fall back to empty when unterminated.
    // AnswerSettings refuses those cases before this request is built.
    request.environment = {
        HookPath,
        "NAMER_INTERFACE=" + setup.firstInterface,
        "NAMER_NAME=" + FieldText(proposed.name).value_or(""),
        std::string("NAMER_AUTO=") + (proposed.autoAddress ? "1" : "0"),
        "NAMER_ADDRESS=" + FormatIpv4(proposed.address),
        "NAMER_NETMASK=" + FormatIpv4(proposed.netmask),
        "NAMER_GATEWAY=" + FormatIpv4(proposed.gateway),
        "NAMER_EXTRA=" + FormatIpv4(proposed.extraAddress),
        "NAMER_SETTINGS_TEXT=" + FieldText(proposed.settingsText).value_or(""),
    };
    return request;
}

HookRequest HostHookRequest(const HostSetup& setup, int32_t code) {
    HookRequest request;
    request.path = setup.hostHook;
    request.timeout = setup.hookTimeout;
    // The code, as decimal text, is the only argument after argv[0], so one hook serves all four
    // host codes.
    request.arguments = {std::to_string(code)};
    request.environment = {HookPath};
    return request;
}

int32_t AnswerSettings(const HostSetup& setup, const InterfaceInfo& proposed) {
    const std::optional<std::string> name = FieldText(proposed.name);
    const std::optional<std::string> text = FieldText(proposed.settingsText);
    // The description is built before the checks, so a refusal and a hook result are both logged
    // with the whole proposal.
    const std::string what =
        "settings for " + setup.firstInterface + " (name " +
        Quoted(name.value_or("")) + ", " +
        (proposed.autoAddress
             ? std::string("automatic address")
             : "address " + FormatIpv4(proposed.address) + " netmask " +
                   FormatIpv4(proposed.netmask) + " gateway " +
                   FormatIpv4(proposed.gateway) + " extra " +
                   FormatIpv4(proposed.extraAddress)) +
        ", text " + Quoted(text.value_or("")) + ")";
    // The name is checked first, so a proposal with both a bad name and a bad text is reported for
    // its name only.
    const char* refusal = !name || !IsAcceptedPeerName(*name)
                              ? "the name must have 1 to 15 characters of A-Z "
                                "a-z 0-9 . _ - and not start with -"
                          : !text || !IsPrintableText(*text)
                              ? "the settings text must be printable ASCII"
                              : nullptr;
    if (refusal) {
        LogWarning(what + ": refused, " + refusal + "; result " +
                   std::to_string(TextRefused));
        return TextRefused;
    }
    // All settings runs share the one kind "settings", and a busy refusal is always logged,
    // because they come after a credential check.
    return RunAndLog(setup, "settings", SettingsHookRequest(setup, proposed),
                     what, true);
}

int32_t AnswerHostCommand(const HostSetup& setup, int32_t code) {
    const std::string what = "host command " + std::to_string(code);
    if (!IsHostCommandCode(code)) {
        LogWarning(what + ": unknown code, result " +
                   std::to_string(StatusNotSupported));
        return StatusNotSupported;
    }
    // The host status and the boot action need no credentials.
    const bool afterCredentials =
        code == HostCodeAction || code == HostCodeSettingsNotify;
    // Each code is a kind of its own ("host " plus the code), so frequent status requests cannot
    // push back the next run of the action.
    return RunAndLog(setup, "host " + std::to_string(code),
                     HostHookRequest(setup, code), what, afterCredentials);
}

}  // namespace namerd
