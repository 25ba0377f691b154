// Plan: reading plan files and laying a row over a device's settings.
#include "tools/namer/peer/Plan.h"

#include <algorithm>
#include <cctype>
#include <istream>
#include <map>

#include "tools/namer/peer/AddressInput.h"
#include "tools/namer/peer/AddressText.h"
#include "tools/namer/peer/CsvLine.h"
#include "tools/namer/peer/PasswordFile.h"
#include "tools/namer/peer/PrintableText.h"
#include "tools/namer/peer/SettingsCheck.h"

namespace peer {

namespace {

// The order is the one `discover --plan` writes. PlanColumns takes the first seven, matching the
// seven cells of PlanCells, and user and password_file come last so that they can be left out
// there.
const char* const PlanColumnNames[] = {
    "mac",  "address",       "netmask", "gateway",      "dhcp",
    "name", "settings_text", "user",    "password_file"};

// What some editors put before the first line of a UTF-8 file.
const char* const ByteOrderMark = "\xEF\xBB\xBF";

// Joins with ", " and puts nothing before the first name: {"a", "b"} gives "a, b", and an empty
// list gives "".
std::string Joined(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names)
        list += (list.empty() ? "" : ", ") + name;
    return list;
}

std::string ColumnList() {
    return Joined({std::begin(PlanColumnNames), std::end(PlanColumnNames)});
}

// The cast to unsigned char keeps bytes above 0x7F from reaching std::tolower as negative values,
// which it does not accept.
std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Only spaces and tabs are taken off, at both ends, and a text of nothing else gives "". For "
// ab\t", first is 2 and the last kept index is 3, so the length is 2.
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Case does not matter ("Yes", "TRUE"). Any other word, the empty one included, gives nothing,
// which the caller reports.
std::optional<bool> ParseFlag(const std::string& text) {
    const std::string word = Lower(text);
    if (word == "true" || word == "yes" || word == "1") return true;
    if (word == "false" || word == "no" || word == "0") return false;
    return std::nullopt;
}

// Fills `row` from its cells; the first problem goes to row.invalid.
void ReadRow(const std::map<std::string, std::string>& cells,
             const std::string& folder,
             const std::optional<Credentials>& defaults, PlanRow& row) {
    // A column the header lacks reads as an empty cell, so both keep what the device has rather
    // than clearing it.
    const auto cell = [&](const char* column) {
        const auto it = cells.find(column);
        return it == cells.end() ? std::string() : it->second;
    };
    // Only the first reason is kept. The checks after it still run but cannot overwrite it, so the
    // message names the earliest problem.
    const auto invalid = [&](std::string reason) {
        if (!row.invalid) row.invalid = std::move(reason);
    };
    // Each reader below sets `problem` when it fails, and it is read right after that call.
    std::string problem;
    const std::string mac = Trimmed(cell("mac"));
    if (mac.empty())
        invalid("no mac");
    else if (std::optional<uint64_t> parsed = ReadMac(mac, problem))
        row.mac = *parsed;
    else
        invalid("mac " + problem);
    // The parsed address is kept whole, not only its address part, so that a prefix length it
    // carries can be matched with the netmask column below.
    std::optional<AddressWithMask> address;
    if (const std::string text = Trimmed(cell("address")); !text.empty()) {
        address = ReadAddress(text, problem);
        if (address)
            row.address = address->address;
        else
            invalid("address " + problem);
    }
    if (const std::string text = Trimmed(cell("netmask")); !text.empty()) {
        row.netmask = ReadNetmask(text, problem);
        if (!row.netmask) invalid("netmask " + problem);
    }
    // Runs only when the address parsed, and its message is used without a column name in front.
    if (address && !JoinNetmask(*address, row.netmask, problem))
        invalid(problem);
    if (const std::string text = Trimmed(cell("gateway")); !text.empty()) {
        row.gateway = ParseIpv4(text);
        if (!row.gateway)
            invalid("gateway " + PrintableText(text) +
                    " is not an IPv4 address: give a dotted address such as "
                    "172.31.5.1, or 0.0.0.0 for none");
    }
    if (const std::string dhcp = Trimmed(cell("dhcp")); !dhcp.empty()) {
        row.dhcp = ParseFlag(dhcp);
        if (!row.dhcp) invalid("dhcp " + dhcp + " is not true or false");
    }
    // `row.dhcp == true` holds only for a dhcp cell given as true. With dhcp false, or with no
    // dhcp cell, an address, netmask or gateway may be given alongside.
    if (row.dhcp == true && (row.address || row.netmask || row.gateway))
        invalid("dhcp true with an address, netmask or gateway");
    const std::pair<const char*, std::optional<std::string>*> texts[] = {
        {"name", &row.name}, {"settings_text", &row.settingsText}};
    // name and settings_text are not trimmed, so spaces at either end stay part of the value. An
    // empty cell leaves the optional absent and the device's value in place.
    for (const auto& [column, value] : texts) {
        const std::string text = cell(column);
        if (text.empty()) continue;
        *value = UnescapeText(text);
        if (!*value)
            invalid(std::string(column) +
                    ": a backslash that is not \\\\ or \\xNN");
    }
    // The limits apply after unescaping, so "\x41" counts as one byte.
    if (row.name && row.name->size() > MaxNameBytes)
        invalid("name takes at most " + std::to_string(MaxNameBytes) +
                " bytes");
    if (row.settingsText && row.settingsText->size() > MaxSettingsTextBytes)
        invalid("settings_text takes at most " +
                std::to_string(MaxSettingsTextBytes) + " bytes");

    // A row without user or password_file takes the command line's credentials, or none when there
    // are none. A row's own credentials replace them below.
    row.credentials = defaults;
    const std::string user = cell("user"),
                      file = Trimmed(cell("password_file"));
    // With command-line credentials, either cell alone replaces just that half: a user keeps their
    // password, and a password file keeps their user. Without them, both cells are needed. The
    // row's credentials change only once the file is read and CredentialsProblem finds nothing;
    // otherwise the row is invalid.
    if (!user.empty() || !file.empty()) {
        if (file.empty() && !defaults)
            return invalid("user without password_file");
        if (user.empty() && !defaults)
            return invalid("password_file without user");
        Credentials own = defaults ? *defaults : Credentials{};
        if (!user.empty()) own.user = user;
        if (!file.empty()) {
            std::string error;
            if (!ReadPlanPasswordFile(folder, file, own.password, error))
                return invalid("password_file: " + error);
        } else if (!defaults) {
            return invalid("user without password_file");
        }
        if (std::optional<std::string> problem = CredentialsProblem(own))
            return invalid(*problem);
        row.credentials = own;
    }
}

// The header line's column names, lower case and trimmed; a column that is
// not a plan's is kept as "" so that its cells are ignored, and the names
// of such columns are noted once.  False, with `error` set, for a line that
// is not CSV, a plan's column given twice or no mac column.
bool ReadHeader(const std::string& line, char separator, int number,
                std::vector<std::string>& header, std::string& error,
                const Notes& notes) {
    const std::string where = "line " + std::to_string(number) + ": ";
    const std::optional<std::vector<std::string>> fields =
        ParseCsvLine(line, separator);
    if (!fields) {
        error = where + "the header is not a CSV line";
        return false;
    }
    std::vector<std::string> ignored;
    for (const std::string& field : *fields) {
        // Matching ignores case and surrounding blanks, so " MAC " is the mac column.
        const std::string name = Lower(Trimmed(field));
        if (std::find(std::begin(PlanColumnNames), std::end(PlanColumnNames),
                      name) == std::end(PlanColumnNames)) {
            // Ignored columns are shown as written, made printable, and each name only once. A
            // blank header cell is ignored without being named.
            const std::string shown = PrintableText(Trimmed(field));
            if (!name.empty() && std::find(ignored.begin(), ignored.end(),
                                           shown) == ignored.end())
                ignored.push_back(shown);
            // The empty name keeps each header position in step with the field of the same index.
            // ReadRow never asks for the "" key, so the cells of all ignored columns go unread.
            header.emplace_back();
            continue;
        }
        // Only a plan's own columns are checked for repeats, because ignored ones continued above.
        if (std::find(header.begin(), header.end(), name) != header.end()) {
            error = where + "column " + name + " twice";
            return false;
        }
        header.push_back(name);
    }
    if (std::find(header.begin(), header.end(), "mac") == header.end()) {
        error = where + "the header has no mac column; a plan's columns are " +
                ColumnList();
        return false;
    }
    // The note is given only when the header is otherwise accepted.
    if (!ignored.empty())
        Note(notes, where + "ignoring columns that are not a plan's: " +
                        Joined(ignored) + " (a plan's columns are " +
                        ColumnList() + ")");
    return true;
}

}  // namespace

// Returns the first seven names, without user and password_file, one for each cell of PlanCells.
std::vector<std::string> PlanColumns() {
    return {PlanColumnNames, PlanColumnNames + 7};
}

// For a device on an automatic address, the address, netmask and gateway cells stay empty and dhcp
// is "true", so the row reads back without ReadRow's dhcp-with-address complaint. A device whose
// hello has no settings gets only its mac, address and name cells filled.
std::vector<std::string> PlanCells(const DeviceDescription& device) {
    const std::optional<NetworkSettings>& s = device.settings;
    const bool automatic = s && s->automatic;
    const auto ipv4 = [&](std::optional<uint32_t> a) {
        return a && !automatic ? FormatIpv4(*a) : std::string();
    };
    return {FormatMac(device.mac),
            ipv4(device.address),
            ipv4(s ? std::optional<uint32_t>(s->netmask) : std::nullopt),
            ipv4(s ? std::optional<uint32_t>(s->gateway) : std::nullopt),
            s ? (automatic ? "true" : "false") : "",
            device.interfaceName ? PrintableText(*device.interfaceName) : "",
            s ? PrintableText(s->text) : ""};
}

bool ReadPlan(std::istream& text, const std::string& folder,
              const std::optional<Credentials>& credentials,
              std::vector<PlanRow>& rows, std::string& error,
              const Notes& notes) {
    std::vector<std::string> header;
    char separator = ',';
    std::string line;
    std::map<uint64_t, int> seenMacs;
    // `number` counts every line read, including blank, comment and header lines, so row.line and
    // the messages point at the file's own lines.
    for (int number = 1; std::getline(text, line); ++number) {
        // Lines ended with CR LF lose the CR here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The mark is looked for only on the first line, and compare stops at the end of a shorter
        // line.
        if (number == 1 && line.compare(0, 3, ByteOrderMark) == 0)
            line.erase(0, 3);
        // A line is a comment only when '#' is its first byte. Blank and comment lines may also
        // come before the header.
        if (Trimmed(line).empty() || line[0] == '#') continue;
        // The first line left is the header, and the separator chosen from it serves every row
        // after it.
        if (header.empty()) {
            separator = CsvSeparator(line);
            if (!ReadHeader(line, separator, number, header, error, notes))
                return false;
            continue;
        }
        const std::optional<std::vector<std::string>> fields =
            ParseCsvLine(line, separator);
        PlanRow row;
        row.line = number;
        if (!fields) {
            row.invalid = "not a CSV line (a quote is not closed)";
        } else if (std::any_of(fields->begin() +
                                   std::min(fields->size(), header.size()),
                               fields->end(), [](const std::string& cell) {
                                   return !Trimmed(cell).empty();
                               })) {
            // Empty cells past the last column are a spreadsheet's padding.
            row.invalid = std::to_string(fields->size()) + " cells for " +
                          std::to_string(header.size()) + " columns";
        } else {
            std::map<std::string, std::string> cells;
            for (size_t i = 0; i < std::min(fields->size(), header.size()); ++i)
                cells[header[i]] = (*fields)[i];
            ReadRow(cells, folder, credentials, row);
        }
        // Only usable rows claim their mac, so an invalid row cannot block a later one. Of two
        // usable rows with the same mac, the first wins and the second becomes invalid, naming the
        // first's line.
        if (!row.invalid) {
            const auto [it, isNew] = seenMacs.emplace(row.mac, number);
            if (!isNew)
                row.invalid = FormatMac(row.mac) + " is on line " +
                              std::to_string(it->second) + " already";
        }
        rows.push_back(std::move(row));
    }
    // Reached by an empty file or by one holding only blank and comment lines.
    if (header.empty()) {
        error = "no header line";
        return false;
    }
    return true;
}

std::optional<PlannedSettings> PlanFor(const PlanRow& row,
                                       const DeviceDescription& device,
                                       bool force, std::string& problem) {
    PlannedSettings planned;
    const std::optional<NetworkSettings>& now = device.settings;
    // The dhcp cell decides when it is given. Otherwise the device stays automatic only when it is
    // automatic now and the row gives no address, so a device on DHCP given an address alone turns
    // static.
    planned.settings.automatic =
        row.dhcp ? *row.dhcp : !row.address && now && now->automatic;
    // The `extra` value always comes from the device, or is 0 when it reported no settings.
    planned.settings.extra = now ? now->extra : 0;
    planned.settings.text = row.settingsText ? *row.settingsText
                            : now            ? now->text
                                             : "";
    // Every plan sets a name, so one must come from the row or from the device's hello.
    if (row.name)
        planned.name = *row.name;
    else if (device.interfaceName)
        planned.name = *device.interfaceName;
    else {
        problem = "the device did not say its name; give one";
        return std::nullopt;
    }
    if (planned.settings.automatic) return planned;

    // A device that was automatic keeps none of its address settings.
    const bool keep = now && !now->automatic;
    planned.address = row.address ? row.address
                      : keep      ? device.address
                                  : std::nullopt;
    const std::optional<uint32_t> netmask = row.netmask ? row.netmask
                                            : keep ? std::optional(now->netmask)
                                                   : std::nullopt;
    if (!planned.address || !netmask) {
        problem = "a static address needs an address and a netmask";
        return std::nullopt;
    }
    planned.settings.netmask = *netmask;
    // With no gateway in the row and none kept from the device, the gateway is 0.
    planned.settings.gateway = row.gateway ? *row.gateway
                               : keep      ? now->gateway
                                           : 0;
    if (std::optional<std::string> refused =
            StaticSettingsProblem(*planned.address, planned.settings.netmask,
                                  planned.settings.gateway, force)) {
        problem = *refused;
        // When the gateway did not come from the row and the same settings pass with force, the
        // refusal concerns only the gateway kept from the device (or 0). In that case
        // KeptGatewayProblem's message replaces the general one.
        if (!row.gateway &&
            !StaticSettingsProblem(*planned.address, planned.settings.netmask,
                                   planned.settings.gateway, true))
            problem =
                KeptGatewayProblem(planned.settings.gateway, *planned.address,
                                   planned.settings.netmask);
        return std::nullopt;
    }
    return planned;
}

// A device without settings, or whose name differs (including one that reported no name), never
// already has the plan. For an automatic plan, the address, netmask and gateway are not compared.
bool AlreadyHas(const DeviceDescription& device,
                const PlannedSettings& planned) {
    if (!device.settings || device.interfaceName != planned.name) return false;
    const NetworkSettings& now = *device.settings;
    if (now.automatic != planned.settings.automatic ||
        now.text != planned.settings.text)
        return false;
    if (planned.settings.automatic) return true;
    return device.address == planned.address &&
           now.netmask == planned.settings.netmask &&
           now.gateway == planned.settings.gateway;
}

}  // namespace peer
