// DeviceRecord: the table, CSV and JSON forms of a device.
#include "tools/namer/output/DeviceRecord.h"

#include "tools/namer/peer/AddressText.h"
#include "tools/namer/peer/PrintableText.h"

namespace peer {

namespace {

// Missing and empty texts both give "-". Anything else is passed through PrintableText.
std::string CellText(const std::optional<std::string>& text) {
    if (!text || text->empty()) return "-";
    return PrintableText(*text);
}

// An absent value becomes JSON null. Otherwise `convert` builds the value, which lets each key of
// DeviceToJson be null when unknown.
template <typename T, typename Convert>
nlohmann::json OrNull(const std::optional<T>& value, Convert convert) {
    if (!value) return nullptr;
    return convert(*value);
}

}  // namespace

// Eleven columns in the order DeviceTableRow fills them. LiveTableView picks these cells by
// position, so reordering them changes what its filter and columns show.
std::vector<std::string> DeviceTableHeader() {
    return {"MAC",    "ADDRESS", "SUBNET", "HEARD-ON", "NAME",    "TYPE",
            "TEXT37", "TEXT38",  "TEXT39", "TEXT40",   "SERVICES"};
}

std::vector<std::string> DeviceTableRow(const DeviceDescription& device) {
    std::vector<std::string> row;
    row.push_back(FormatMac(device.mac));
    row.push_back(device.address ? FormatIpv4(*device.address) : "-");
    // Three states: unknown gives "-", reachable gives "ok", and a device on a foreign subnet
    // gives "foreign".
    row.push_back(!device.reachable   ? "-"
                  : *device.reachable ? "ok"
                                      : "foreign");
    row.push_back(device.heardOn ? PrintableText(*device.heardOn) : "-");
    row.push_back(CellText(device.interfaceName));
    row.push_back(device.kind ? DeviceKindText(*device.kind) : "-");
    // One cell per entry of device.texts; the header names four, TEXT37 to TEXT40.
    for (const std::optional<std::string>& text : device.texts)
        row.push_back(CellText(text));
    // An unknown service list and an empty one both show as "-".
    const std::string services =
        device.services ? ServicesText(*device.services) : "";
    row.push_back(services.empty() ? "-" : services);
    return row;
}

// Eighteen names, in the order DeviceCsvRow fills its cells.
std::vector<std::string> DeviceCsvHeader() {
    return {"mac",      "source",   "address",       "netmask", "gateway",
            "extra",    "dhcp",     "settings_text", "name",    "type",
            "subtype",  "text37",   "text38",        "text39",  "text40",
            "services", "heard_on", "reachable"};
}

std::vector<std::string> DeviceCsvRow(const DeviceDescription& device) {
    const auto text = [](const std::optional<std::string>& t) {
        return t ? PrintableText(*t) : std::string();
    };
    const auto ipv4 = [](std::optional<uint32_t> a) {
        return a ? FormatIpv4(*a) : std::string();
    };
    // Unknown gives an empty cell; otherwise "true" or "false".
    const auto flag = [](std::optional<bool> b) {
        return !b ? std::string() : *b ? "true" : "false";
    };
    const std::optional<NetworkSettings>& s = device.settings;
    // Without settings, the netmask, gateway, extra, dhcp and settings-text cells are all empty.
    std::vector<std::string> row{
        FormatMac(device.mac),
        FormatIpv4(device.source),
        ipv4(device.address),
        s ? FormatIpv4(s->netmask) : "",
        s ? FormatIpv4(s->gateway) : "",
        s ? FormatIpv4(s->extra) : "",
        flag(s ? std::optional<bool>(s->automatic) : std::nullopt),
        s ? PrintableText(s->text) : "",
        text(device.interfaceName),
        device.kind ? std::to_string(device.kind->type) : "",
        device.kind ? std::to_string(device.kind->subtype) : ""};
    // The texts fill the text37 to text40 cells, one per entry, like the table.
    for (const std::optional<std::string>& t : device.texts)
        row.push_back(text(t));
    row.push_back(device.services ? ServicesText(*device.services) : "");
    row.push_back(text(device.heardOn));
    row.push_back(flag(device.reachable));
    return row;
}

nlohmann::json DeviceToJson(const DeviceDescription& device) {
    const auto text = [](const std::string& s) { return nlohmann::json(s); };
    const auto ipv4 = [](uint32_t a) { return nlohmann::json(FormatIpv4(a)); };
    nlohmann::json out;
    out["mac"] = FormatMac(device.mac);
    out["source"] = FormatIpv4(device.source);
    out["address"] = OrNull(device.address, ipv4);
    out["name"] = OrNull(device.interfaceName, text);
    const std::optional<NetworkSettings>& settings = device.settings;
    out["dhcp"] = OrNull(settings, [](const NetworkSettings& s) {
        return nlohmann::json(s.automatic);
    });
    out["netmask"] = OrNull(
        settings, [&](const NetworkSettings& s) { return ipv4(s.netmask); });
    out["gateway"] = OrNull(
        settings, [&](const NetworkSettings& s) { return ipv4(s.gateway); });
    out["extra"] = OrNull(
        settings, [&](const NetworkSettings& s) { return ipv4(s.extra); });
    out["settingsText"] = OrNull(
        settings, [&](const NetworkSettings& s) { return text(s.text); });
    out["type"] = OrNull(device.kind,
                         [](DeviceKind k) { return nlohmann::json(k.type); });
    out["subtype"] = OrNull(
        device.kind, [](DeviceKind k) { return nlohmann::json(k.subtype); });
    // Keys are numbered from 37: texts[0] becomes text37 and texts[3] becomes text40.
    for (size_t i = 0; i < device.texts.size(); ++i)
        out["text" + std::to_string(37 + i)] = OrNull(device.texts[i], text);
    // A known but empty service list gives [], while an unknown one gives null.
    out["services"] =
        OrNull(device.services, [](const std::vector<Service>& list) {
            nlohmann::json entries = nlohmann::json::array();
            for (const Service& s : list)
                entries.push_back({{"name", s.name}, {"port", s.port}});
            return entries;
        });
    out["heardOn"] = OrNull(device.heardOn, text);
    out["reachable"] =
        OrNull(device.reachable, [](bool b) { return nlohmann::json(b); });
    return out;
}

// An indent of -1 gives compact one-line text, and 2 gives a pretty-printed document. Non-ASCII is
// escaped, and invalid UTF-8 is replaced rather than throwing.
std::string JsonText(const nlohmann::json& value, int indent) {
    return value.dump(indent, ' ', true,
                      nlohmann::json::error_handler_t::replace);
}

}  // namespace peer
