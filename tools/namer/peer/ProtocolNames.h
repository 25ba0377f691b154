// ProtocolNames: the names under which the tool prints and accepts status
// codes, command numbers and record types.
#ifndef TOOLS_NAMER_PEER_PROTOCOLNAMES_H
#define TOOLS_NAMER_PEER_PROTOCOLNAMES_H

#include <cstdint>
#include <optional>
#include <string>

#include "tools/namer/peer/Credentials.h"

namespace peer {

// Statuses a host answers of its own (namerd's): refused credentials (an
// unknown user or a wrong password); busy: credential checks pause after
// failed attempts, or a hook runs or ran moments ago; and a name or
// settings text that the host does not hand on.
constexpr uint32_t HostStatusCredentialsRefused = 10;
constexpr uint32_t HostStatusBusy = 11;
constexpr uint32_t HostStatusTextRefused = 12;

// The word for a status: "ok", "not supported", "no credentials", ...; a
// value the protocol does not define (a host's own result, such as a
// refused password) is "host status N".
std::string StatusName(uint32_t status);

// Whether the request answered carried credentials: a busy host then most
// likely paused its credential checks.
enum class AskedWith { NoCredentials, Credentials };
AskedWith AskedWithOf(const std::optional<Credentials>& credentials);

// StatusName for people, with what a host's own status means where it is
// known, the number kept: "host status 10: wrong user or password".
std::string StatusText(uint32_t status,
                       AskedWith asked = AskedWith::NoCredentials);

// The tool's word for a command ("ping", "set-ip", ...) or its number as
// text.
std::string CommandName(uint32_t command);
// A command word or a decimal number 0..2^32-1.
std::optional<uint32_t> ParseCommand(const std::string& text);

// The tool's word for a record type ("name", "text37", ...) or "record N".
std::string RecordTypeName(uint8_t type);
// A record word or a decimal number 0..255.
std::optional<uint8_t> ParseRecordType(const std::string& text);

// Help text listing the accepted words.
std::string CommandWords();
std::string RecordTypeWords();

}  // namespace peer

#endif
