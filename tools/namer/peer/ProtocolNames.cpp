// ProtocolNames: tables of names for statuses, commands and record types.
#include "tools/namer/peer/ProtocolNames.h"

#include "namer/wire/Protocol.h"
#include "tools/namer/peer/NumberText.h"

namespace peer {

namespace {

// One table row: a protocol value and its word. The lookups below scan a table in order and use
// the first row that matches.
struct Named {
    uint32_t value;
    const char* name;
};

const Named NamedStatuses[] = {
    {StatusOk, "ok"},
    {StatusNotSupported, "not supported"},
    {StatusUserNameTooLong, "user name too long"},
    {StatusPasswordTooLong, "password too long"},
    {StatusNoCredentials, "no credentials"},
    {StatusMissingRecord, "missing record"},
    {StatusInvalidAddress, "invalid address"},
    {StatusBootOnly, "boot-up only"},
    {StatusUnknownRecord, "unknown record"},
};

// Meanings that StatusText appends after the status word; a status without a row here gets no
// explanation.
const Named ExplainedHostStatuses[] = {
    {HostStatusCredentialsRefused, "wrong user or password"},
    {HostStatusBusy, "the device's host is busy: try again in a few seconds"},
    {HostStatusTextRefused,
     "name or settings text refused by the device's host (namerd takes "
     "names of 1 to 15 letters, digits, '.', '_' and '-', not starting "
     "with '-', and settings texts of printable ASCII)"},
};

// Replaces the HostStatusBusy meaning when the busy request carried credentials, because the host
// then most likely paused its credential checks.
const char* const BusyWithCredentials =
    "credential checks paused on the device after failed attempts: try "
    "again in a few seconds";

const Named NamedCommands[] = {
    {Command::Ping, "ping"},
    {Command::Hello, "hello"},
    {Command::Query, "query"},
    {Command::BootUp, "boot-up"},
    {Command::SetNetworkSettings, "set-ip"},
    {Command::SetNetworkSettingsNotify, "set-ip-notify"},
    {Command::HostStatus, "status"},
    {Command::HostAction, "action"},
    {Command::GetRecords, "get"},
    {Command::BootAction, "boot-action"},
};

const Named NamedRecordTypes[] = {
    {Record::KnownDevices, "known-devices"},
    {Record::Credentials, "credentials"},
    {Record::DeviceType, "type"},
    {Record::HardwareAddress, "mac"},
    {Record::Name, "name"},
    {Record::Address, "address"},
    {Record::NetworkSettings, "settings"},
    {Record::DeviceText37, "text37"},
    {Record::DeviceText38, "text38"},
    {Record::DeviceText39, "text39"},
    {Record::DeviceText40, "text40"},
    {Record::ServiceList, "services"},
};

// Linear search. A nullptr result tells each caller to fall back to the number.
template <size_t N>
const char* NameOf(const Named (&table)[N], uint32_t value) {
    for (const Named& entry : table)
        if (entry.value == value) return entry.name;
    return nullptr;
}

// Matches the whole word exactly and by case, so "Ping" or "ping " finds nothing.
template <size_t N>
std::optional<uint32_t> ValueOf(const Named (&table)[N],
                                const std::string& name) {
    for (const Named& entry : table)
        if (name == entry.name) return entry.value;
    return std::nullopt;
}

// Joins the words in table order with ", ", for example "ping, hello, query, ..." for the command
// table.
template <size_t N>
std::string Words(const Named (&table)[N]) {
    std::string words;
    for (const Named& entry : table) {
        if (!words.empty()) words += ", ";
        words += entry.name;
    }
    return words;
}

}  // namespace

std::string StatusName(uint32_t status) {
    if (const char* name = NameOf(NamedStatuses, status)) return name;
    // A value without a row still prints with its number, as "host status N".
    return "host status " + std::to_string(status);
}

AskedWith AskedWithOf(const std::optional<Credentials>& credentials) {
    return credentials ? AskedWith::Credentials : AskedWith::NoCredentials;
}

std::string StatusText(uint32_t status, AskedWith asked) {
    const char* meaning = NameOf(ExplainedHostStatuses, status);
    // The busy override runs after the table lookup, so it wins over the generic busy text: with
    // AskedWith::Credentials the result is StatusName(HostStatusBusy) followed by ": credential
    // checks paused on the device ...".
    if (status == HostStatusBusy && asked == AskedWith::Credentials)
        meaning = BusyWithCredentials;
    const std::string name = StatusName(status);
    // Without a meaning only the name is returned, with no trailing ": ".
    return meaning ? name + ": " + meaning : name;
}

std::string CommandName(uint32_t command) {
    if (const char* name = NameOf(NamedCommands, command)) return name;
    return std::to_string(command);
}

std::optional<uint32_t> ParseCommand(const std::string& text) {
    // Words are tried before numbers; any other text must parse as a decimal no larger than
    // 0xFFFFFFFF.
    if (std::optional<uint32_t> value = ValueOf(NamedCommands, text))
        return value;
    return ParseDecimal(text, 0xFFFFFFFFu);
}

std::string RecordTypeName(uint8_t type) {
    if (const char* name = NameOf(NamedRecordTypes, type)) return name;
    return "record " + std::to_string(type);
}

std::optional<uint8_t> ParseRecordType(const std::string& text) {
    std::optional<uint32_t> value = ValueOf(NamedRecordTypes, text);
    // Decimal input is bounded by 255, so the narrowing cast below keeps the parsed value whole.
    if (!value) value = ParseDecimal(text, 255);
    if (!value) return std::nullopt;
    return static_cast<uint8_t>(*value);
}

// The help lists come from the same tables that parsing searches, so every listed word is one that
// ParseCommand or ParseRecordType accepts.
std::string CommandWords() { return Words(NamedCommands); }
std::string RecordTypeWords() { return Words(NamedRecordTypes); }

}  // namespace peer
