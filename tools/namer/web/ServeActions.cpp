// ServeActions: ping, get and set-ip for the page.
#include "tools/namer/web/ServeActions.h"

#include <memory>

#include "namer/wire/Protocol.h"
#include "tools/namer/output/ApplyRows.h"
#include "tools/namer/output/RecordJson.h"
#include "tools/namer/peer/AddressInput.h"
#include "tools/namer/peer/AddressText.h"
#include "tools/namer/peer/Ping.h"
#include "tools/namer/peer/ProtocolNames.h"
#include "tools/namer/peer/ReadRecords.h"
#include "tools/namer/peer/SettingsChange.h"
#include "tools/namer/peer/SettingsCheck.h"

namespace web {

namespace {

// What the page reads unless it names the records: the device's name,
// address, settings, type, texts and services.
const std::vector<uint8_t> DefaultRecords = {34, 35, 36, 32, 37,
                                             38, 39, 40, 43};

// An action's sockets and what the peer calls note on them.
struct ActionChannel {
    // A channel that fails to open leaves `channel` null and records the reason as the first note,
    // so the actions answer with that text instead of throwing.
    explicit ActionChannel(const ActionSetup& setup) {
        std::string error;
        channel = setup.openChannel(error);
        if (!channel) notes.push_back("cannot open the UDP sockets: " + error);
    }
    // The lambda captures `this`: it stays valid only while this ActionChannel lives, which covers
    // the peer call made inside one action.
    peer::Notes Notes() {
        return [this](const std::string& line) { notes.push_back(line); };
    }
    std::unique_ptr<peer::DatagramChannel> channel;
    std::vector<std::string> notes;
};

peer::Addressing DeviceOf(const nlohmann::json& body,
                          const ActionSetup& setup) {
    // Copies the tool's target, timeout and retries, and replaces only the MAC. MacField throws
    // BadRequest when "mac" is missing or unreadable.
    peer::Addressing device = setup.device;
    device.mac = MacField(body);
    return device;
}

// Example: {"no route", "timeout"} gives "no route; timeout"; an empty list gives `otherwise`.
std::string Joined(const std::vector<std::string>& lines,
                   const std::string& otherwise) {
    if (lines.empty()) return otherwise;
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : "; ") + line;
    return text;
}

// Both the status's name and its number are sent, so the page can show one and test the other.
void PutStatus(nlohmann::json& answer, uint32_t status) {
    answer["status"] = peer::StatusName(status);
    answer["statusCode"] = status;
}

// The settings asked for, as set-ip takes them: a static address (its
// prefix length giving the netmask), the netmask, and a gateway (absent:
// the device's own, when it fits); refused at once when they cannot work.
peer::SettingsRequest SettingsOf(const nlohmann::json& body,
                                 const ActionSetup& setup) {
    peer::SettingsRequest request;
    request.device = DeviceOf(body, setup);
    std::string problem;
    const std::optional<peer::AddressWithMask> address =
        peer::ReadAddress(TextField(body, "address", true), problem);
    if (!address) throw BadRequest{"address: " + problem};
    std::optional<uint32_t> netmask;
    if (const std::string text = TextField(body, "netmask", false);
        !text.empty()) {
        netmask = peer::ReadNetmask(text, problem);
        if (!netmask) throw BadRequest{"netmask: " + problem};
    }
    if (!peer::JoinNetmask(*address, netmask, problem))
        throw BadRequest{"address and netmask disagree: " + problem};
    if (!netmask)
        throw BadRequest{
            "give the netmask, or the address with its prefix "
            "length (172.31.5.50/24)"};
    request.address = address->address;
    request.settings.netmask = *netmask;
    const std::string gateway = TextField(body, "gateway", false);
    // An empty gateway keeps the device's own, and `settings.gateway` stays at its default. A
    // given gateway must parse as dotted IPv4.
    request.keepGateway = gateway.empty();
    // Set unconditionally, so the request never asks to clear the device's other settings.
    request.keepExtra = true;
    if (!gateway.empty()) {
        const std::optional<uint32_t> parsed = peer::ParseIpv4(gateway);
        if (!parsed) throw BadRequest{"gateway: not an IPv4 address"};
        request.settings.gateway = *parsed;
    }
    return request;
}

}  // namespace

std::string TextField(const nlohmann::json& body, const char* key,
                      bool required) {
    const auto found = body.find(key);
    // A JSON null counts as absent, so {"gateway": null} reads as an empty string.
    if (found == body.end() || found->is_null()) {
        if (required) throw BadRequest{std::string("missing \"") + key + "\""};
        return "";
    }
    // Any non-string value is refused, even one that would convert, such as 8080 for a port-like
    // field.
    if (!found->is_string())
        throw BadRequest{std::string("\"") + key + "\" must be a string"};
    return found->get<std::string>();
}

uint64_t MacField(const nlohmann::json& body) {
    std::string problem;
    const std::optional<uint64_t> mac =
        peer::ReadMac(TextField(body, "mac", true), problem);
    if (!mac) throw BadRequest{"mac: " + problem};
    return *mac;
}

nlohmann::json PingAction(const nlohmann::json& body,
                          const ActionSetup& setup) {
    peer::PingRequest request;
    request.device = DeviceOf(body, setup);
    ActionChannel sockets(setup);
    nlohmann::json replies = nlohmann::json::array();
    std::string text = "no answer";
    // With several replies, `text` is rewritten each time, so it describes the last one while
    // `replies` holds them all.
    if (sockets.channel)
        for (const peer::PingReply& reply :
             peer::Ping(*sockets.channel, request, {}, sockets.Notes())) {
            const double ms =
                std::chrono::duration<double, std::milli>(reply.roundTrip)
                    .count();
            nlohmann::json record = {
                {"seq", reply.seq},
                {"from", peer::FormatIpv4(reply.from.address)},
                {"timeMs", ms}};
            PutStatus(record, reply.status);
            replies.push_back(record);
            char time[32];
            // One decimal: a round trip of 12.34 ms prints "12.3 ms".
            std::snprintf(time, sizeof time, "%.1f ms", ms);
            text = "answered from " + peer::FormatIpv4(reply.from.address) +
                   " in " + time + ", status " + peer::StatusName(reply.status);
        }
    // "ok" means at least one reply. With none, the text is the joined notes, or "no answer" when
    // there are no notes. "sent" is always 1.
    return {{"ok", !replies.empty()},
            {"text", replies.empty() ? Joined(sockets.notes, text) : text},
            {"mac", peer::FormatMac(request.device.mac)},
            {"sent", 1},
            {"answered", replies.size()},
            {"replies", replies},
            {"notes", sockets.notes}};
}

nlohmann::json GetAction(const nlohmann::json& body, const ActionSetup& setup) {
    peer::ReadRecordsRequest request;
    request.device = DeviceOf(body, setup);
    request.types = DefaultRecords;
    // Given "types" replaces the defaults entirely and must be a non-empty array. A non-string
    // element is dumped first, so 34 is parsed from "34".
    if (const auto types = body.find("types"); types != body.end()) {
        if (!types->is_array() || types->empty())
            throw BadRequest{"\"types\" must be a list of record types"};
        request.types.clear();
        for (const nlohmann::json& type : *types) {
            const std::optional<uint8_t> parsed = peer::ParseRecordType(
                type.is_string() ? type.get<std::string>() : type.dump());
            if (!parsed) throw BadRequest{"not a record type: " + type.dump()};
            request.types.push_back(*parsed);
        }
    }
    ActionChannel sockets(setup);
    std::optional<peer::RecordsRead> read;
    if (sockets.channel)
        read = peer::ReadRecords(*sockets.channel, request, sockets.Notes());
    nlohmann::json answer = {{"mac", peer::FormatMac(request.device.mac)},
                             {"notes", sockets.notes}};
    if (!read) {
        answer["ok"] = false;
        answer["text"] = Joined(sockets.notes, "no answer");
        answer["records"] = nlohmann::json::array();
        return answer;
    }
    nlohmann::json records = nlohmann::json::array();
    for (const peer::WireRecord& record : read->records)
        records.push_back(peer::RecordToJson(record));
    // Types the device did not return follow the records it did, each with "held" false and a null
    // value, so every asked type shows up once.
    for (uint8_t type : read->missing)
        records.push_back({{"type", type},
                           {"name", peer::RecordTypeName(type)},
                           {"held", false},
                           {"value", nullptr}});
    // "ok" follows Succeeded(), but the status is reported either way.
    answer["ok"] = read->Succeeded();
    answer["records"] = records;
    PutStatus(answer, read->status);
    answer["text"] = "status: " + peer::StatusText(read->status);
    return answer;
}

nlohmann::json SetIpAction(const nlohmann::json& body, const ActionSetup& setup,
                           bool send) {
    // SettingsOf throws BadRequest before any socket is opened, so a malformed body never reaches
    // the network.
    peer::SettingsRequest request = SettingsOf(body, setup);
    request.checkOnly = !send;
    const std::string user = TextField(body, "user", false);
    // Credentials go only with a real send that names a user; a check never carries them, and a
    // missing password becomes an empty one.
    if (send && !user.empty())
        request.credentials =
            peer::Credentials{user, TextField(body, "password", false)};
    nlohmann::json answer = {{"mac", peer::FormatMac(request.device.mac)},
                             {"address", peer::FormatIpv4(*request.address)}};
    // Settings that cannot work are refused before the device is looked
    // for (a kept gateway, 0 here, is judged with the device's own).
    std::optional<std::string> unsafe =
        peer::StaticSettingsProblem(*request.address, request.settings.netmask,
                                    request.settings.gateway, false);
    ActionChannel sockets(setup);
    peer::SettingsOutcome outcome;
    // When the local check already failed, ChangeSettings is skipped and `outcome` keeps its
    // defaults, so "changes" is built from those defaults.
    if (!unsafe && sockets.channel)
        outcome =
            peer::ChangeSettings(*sockets.channel, request, sockets.Notes());
    // The local finding takes precedence; the device-side `outcome.unsafe` is used only when the
    // local check passed.
    if (!unsafe) unsafe = outcome.unsafe;
    answer["changes"] = peer::ChangesJson(outcome.changes);
    answer["notes"] = sockets.notes;
    if (!send) {
        std::vector<std::string> refusals;
        // A check yields at most one refusal: the unsafe reason first, otherwise the lack of an
        // answer.
        if (unsafe)
            refusals.push_back(*unsafe);
        else if (!outcome.answered)
            refusals.push_back(
                Joined(sockets.notes, "the device did not answer"));
        answer["ok"] = refusals.empty();
        answer["refusals"] = refusals;
        answer["warnings"] =
            outcome.broadcastWarning
                ? std::vector<std::string>{*outcome.broadcastWarning}
                : std::vector<std::string>{};
        return answer;
    }
    const std::string address = peer::FormatIpv4(*request.address);
    std::string word, text;
    // The cases are tried in order: unsafe, no answer, status not OK, seen at the new address,
    // then accepted but not yet seen.
    if (unsafe) {
        word = "unsafe";
        text = "not sent: " + *unsafe;
    } else if (!outcome.answered) {
        word = "no-answer";
        text = Joined(sockets.notes, "the device did not answer");
    } else if (outcome.status != StatusOk) {
        word = "refused";
        text = "refused: " +
               peer::StatusText(outcome.status,
                                peer::AskedWithOf(request.credentials));
    } else if (outcome.seen) {
        word = "applied";
        text = "applied: seen at " + address;
    } else {
        word = "accepted";
        text = "accepted, not yet seen at " + address;
    }
    // Status fields are added only when the device answered, so "unsafe" and "no-answer" outcomes
    // carry none.
    if (outcome.answered) PutStatus(answer, outcome.status);
    answer["outcome"] = word;
    answer["text"] = text;
    return answer;
}

}  // namespace web
