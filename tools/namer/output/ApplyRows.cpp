// ApplyRows: an apply row in the writers' forms.
#include "tools/namer/output/ApplyRows.h"

#include "tools/namer/peer/AddressText.h"
#include "tools/namer/peer/ProtocolNames.h"

namespace peer {

namespace {

// Table on a terminal: rows drawn as they finish, in these widths.
const std::vector<size_t> PreviewWidths = {5, 17, 9, 20};

// The settings a row gives its device, each a field: null where the row
// gives none (an invalid row), and the static ones of an automatic address.
void PutPlannedSettings(nlohmann::json& record,
                        const std::optional<PlannedSettings>& planned) {
    // Every key is first set to null, so each record carries all six settings fields whether or
    // not the row planned any. The CSV columns list these keys.
    for (const char* key :
         {"address", "netmask", "gateway", "dhcp", "name", "settingsText"})
        record[key] = nullptr;
    if (!planned) return;
    const NetworkSettings& settings = planned->settings;
    record["dhcp"] = settings.automatic;
    record["name"] = planned->name;
    record["settingsText"] = settings.text;
    // With automatic settings, dhcp, name and settingsText are filled in, while address, netmask
    // and gateway stay null.
    if (settings.automatic) return;
    // The planned address is optional even for static settings. When it is absent, address stays
    // null while netmask and gateway are still written.
    if (planned->address) record["address"] = FormatIpv4(*planned->address);
    record["netmask"] = FormatIpv4(settings.netmask);
    record["gateway"] = FormatIpv4(settings.gateway);
}

}  // namespace

// A Refused outcome must carry a status, since it is dereferenced here. Refused appends the status
// text in parentheses, Invalid appends ": " and the detail, and other results give the bare word.
std::string RowResultText(const RowOutcome& outcome, const PlanRow& row) {
    std::string text = RowResultWord(outcome.result);
    if (outcome.result == RowResult::Refused)
        text += " (" +
                StatusText(*outcome.status, AskedWithOf(row.credentials)) + ")";
    if (outcome.result == RowResult::Invalid) text += ": " + outcome.detail;
    return text;
}

// Always an array, so a row with no changes gives [] rather than null.
nlohmann::json ChangesJson(const std::vector<SettingChange>& changes) {
    nlohmann::json list = nlohmann::json::array();
    for (const SettingChange& change : changes)
        list.push_back({{"field", change.field},
                        {"old", change.before},
                        {"new", change.after}});
    return list;
}

// The MAC is shown when the row has one or when the row is valid. Only an invalid row without a
// MAC gets null in JSON and "-" in the table.
Row ApplyRow(const PlanRow& row, const RowOutcome& outcome) {
    const bool named = row.mac || !row.invalid;
    nlohmann::json record;
    record["line"] = row.line;
    record["mac"] =
        named ? nlohmann::json(FormatMac(row.mac)) : nlohmann::json(nullptr);
    record["result"] = RowResultWord(outcome.result);
    record["status"] = outcome.status
                           ? nlohmann::json(StatusName(*outcome.status))
                           : nlohmann::json(nullptr);
    record["statusCode"] = outcome.status ? nlohmann::json(*outcome.status)
                                          : nlohmann::json(nullptr);
    PutPlannedSettings(record, outcome.planned);
    record["detail"] = outcome.detail;
    record["heardOn"] = outcome.heardOn ? nlohmann::json(*outcome.heardOn)
                                        : nlohmann::json(nullptr);
    record["changes"] = ChangesJson(outcome.changes);
    // The DETAIL cell is left empty for an invalid row because RowResultText already carries its
    // detail. The empty third member leaves the CSV cells to the writer, which takes them from the
    // record by the shape's CSV fields.
    return Row{record,
               {std::to_string(row.line), named ? FormatMac(row.mac) : "-",
                outcome.heardOn.value_or("-"), RowResultText(outcome, row),
                outcome.result == RowResult::Invalid ? "" : outcome.detail},
               {}};
}

// The CSV fields name keys of the record ApplyRow builds; "changes" is not among them, so CSV
// omits the change list.
ListShape ApplyRowsShape() {
    return ListShape{
        {"LINE", "MAC", "HEARD-ON", "RESULT", "DETAIL"},
        PreviewWidths,
        {"line", "mac", "heardOn", "result", "status", "statusCode", "address",
         "netmask", "gateway", "dhcp", "name", "settingsText", "detail"},
        false,
        true};
}

}  // namespace peer
