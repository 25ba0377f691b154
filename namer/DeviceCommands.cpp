// The device commands, the handlers of the command table: ping, the
// discovery query, the two network-settings commands, the host status and
// host action commands, the record request, the boot action and the user
// commands, and the credential check that the settings and host-action
// commands share.  Handlers answer through the send path (SendPath.cpp).
// The query's decision, AnswerQuery (QueryAnswer.h), depends on the query
// and the table alone.
//
// Every handler runs on the receive thread.  Whatever reads the record
// table or sets an interface's name holds `sendLock` for just that and
// copies out what it needs; answers leave only after the lock is released.
#include "namer/NamerCore.h"

#include "namer/QueryAnswer.h"
#include "namer/util/WipeBytes.h"
#include "namer/wire/FieldCodec.h"
#include "namer/wire/Protocol.h"
#include "namer/wire/RecordValues.h"
#include "namer/wire/Scramble.h"

namespace {

const uint32_t CredentialBufferSize = 64;
const uint32_t LongestCredential = CredentialBufferSize - 1;
const uint32_t DeviceSubtypeByte = 1;
// A query's records of types 32 to 127 are compared with the table; types
// outside that range are ignored (KnownDevices apart).
const int32_t LastComparedType = 127;

uint8_t FoldAsciiCase(uint8_t c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c - 'A' + 'a') : c;
}

bool IsAscii(const ByteString& text) {
    for (uint32_t i = 0; i < text.Length(); ++i)
        if (static_cast<uint8_t>(text.Text()[i]) >= 0x80) return false;
    return true;
}

// The device name comparison: equal lengths, and equal bytes with the
// letters A-Z and a-z taken as equal regardless of case when the device's
// name is plain ASCII.
bool NameMatches(const uint8_t* bytes, uint32_t length, const ByteString& name,
                 bool nameIsAscii) {
    if (length != name.Length()) return false;
    const uint8_t* own = reinterpret_cast<const uint8_t*>(name.Text());
    for (uint32_t i = 0; i < length; ++i) {
        const uint8_t a = nameIsAscii ? FoldAsciiCase(bytes[i]) : bytes[i];
        const uint8_t b = nameIsAscii ? FoldAsciiCase(own[i]) : own[i];
        if (a != b) return false;
    }
    return true;
}

bool SameBytes(const uint8_t* a, const uint8_t* b, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// Record 32 of a query against the stored one (same length): a subtype byte
// of 0 in the query matches any subtype.
bool DeviceTypeMatches(const NamerRecord& query, const NamerRecord& stored) {
    for (uint32_t i = 0; i < query.Length(); ++i) {
        if (i == DeviceSubtypeByte && query.Data()[i] == 0) continue;
        if (query.Data()[i] != stored.Data()[i]) return false;
    }
    return true;
}

// Whether one KnownDevices value lists this device: an entry with `own` as
// its address and `name` as its name.  An entry whose name runs past the
// end of the value names no device and ends the walk.
bool ListsThisDevice(const NamerRecord& known, uint32_t own,
                     const ByteString& name, bool nameIsAscii) {
    KnownDevicesReader entries(known.Data(), known.Length());
    KnownDeviceEntry entry;
    while (entries.Next(entry)) {
        if (entry.address == own &&
            NameMatches(known.Data() + entry.nameAt, entry.nameLength, name,
                        nameIsAscii))
            return true;
    }
    return false;
}

}  // namespace

void NamerCore::HandlePing(const CommandRequest& r) {
    SendEmptyResponse(Command::Ping, 0, StatusOk, r.replyAddress, r.replyPort);
}

QueryAnswer AnswerQuery(const RecordList& request, const RecordTable& table,
                        uint32_t own, uint8_t flags) {
    bool answer = true;
    bool named = false;
    const ByteString name = table.Text(Record::Name);
    const bool nameIsAscii = IsAscii(name);
    for (uint32_t i = 0; i < request.Count() && answer; ++i) {
        const NamerRecord& q = request[i];
        const int32_t type = q.Type();
        if (type == Record::KnownDevices) {
            if (ListsThisDevice(q, own, name, nameIsAscii)) answer = false;
            continue;
        }
        if (type < Record::DeviceType || type > LastComparedType) continue;
        const NamerRecord* s = table.Find(type);
        if (!s || s->Length() != q.Length()) {
            answer = false;
        } else if (type == Record::DeviceType) {
            answer = DeviceTypeMatches(q, *s);
        } else if (type == Record::Name) {
            answer = NameMatches(q.Data(), q.Length(), name, nameIsAscii);
            named = answer;
        } else {
            answer = SameBytes(q.Data(), s->Data(), q.Length());
        }
    }
    if (!answer) return QueryUnanswered;
    const bool late = (flags & FlagBroadcastReply) || !named;
    return late ? QueryAnsweredLate : QueryAnsweredNow;
}

void NamerCore::HandleQuery(const CommandRequest& r) {
    const uint32_t own = interfaces[r.interfaceIndex]->getAddress();
    QueryAnswer answer;
    {
        rt::MutexLock guard(sendLock);
        answer = AnswerQuery(r.records, records, own, r.flags);
    }
    if (answer == QueryUnanswered) return;
    events.Post(answer == QueryAnsweredNow ? KindHello : KindDelayedHello,
                r.replyAddress, r.replyPort,
                static_cast<uint32_t>(r.interfaceIndex));
}

int32_t NamerCore::VerifyCredentials(const RecordList& request) {
    const NamerRecord* c = request.Find(Record::Credentials);
    if (!c) return StatusNoCredentials;
    uint32_t p = 0;
    const ByteString user = ReadString(c->Data(), c->Length(), p);
    const ByteString password = ReadString(c->Data(), c->Length(), p);
    if (user.Length() > LongestCredential) return StatusUserNameTooLong;
    if (password.Length() > LongestCredential) return StatusPasswordTooLong;

    char plainUser[CredentialBufferSize];
    char plainPassword[CredentialBufferSize];
    Descramble(user.Text(), plainUser, sizeof plainUser);
    Descramble(password.Text(), plainPassword, sizeof plainPassword);
    const int32_t s = callbacks.checkCredentials(plainUser, plainPassword);
    WipeBytes(plainUser, sizeof plainUser);
    WipeBytes(plainPassword, sizeof plainPassword);
    return s;
}

void NamerCore::HandleNetworkSettings(const CommandRequest& r) {
    const int32_t command = r.command;
    const RecordList& request = r.records;
    const uint32_t replyAddress = r.replyAddress;
    const uint16_t replyPort = r.replyPort;
    // While a boot-up probe runs no credentials are needed.
    const int32_t s = bootProbeActive ? StatusOk : VerifyCredentials(request);
    if (s != StatusOk) {
        SendEmptyResponse(command, 0, s, replyAddress, replyPort);
        return;
    }
    const NamerRecord* name = request.Find(Record::Name);
    const NamerRecord* settings = request.Find(Record::NetworkSettings);
    const NamerRecord* addr = request.Find(Record::Address);

    if (command == Command::SetNetworkSettings && (!name || !settings)) {
        SendEmptyResponse(command, 0, StatusMissingRecord, replyAddress,
                          replyPort);
        return;
    }
    if (command == Command::SetNetworkSettingsNotify) callbacks.forward101();

    // The whole request is checked before anything changes: a refused
    // request renames nothing.
    uint8_t autoAddress = 0;
    uint32_t address = 0, netmask = 0, gateway = 0, extra = 0;
    ByteString text;
    if (settings) {
        SettingsValue proposed;
        ReadSettingsValue(settings->Data(), settings->Length(), proposed);
        autoAddress = proposed.automatic ? AutoAddressBit : 0;
        if (!autoAddress && !addr) {
            SendEmptyResponse(command, 0, StatusMissingRecord, replyAddress,
                              replyPort);
            return;
        }
        if (!autoAddress) {
            uint32_t at = 0;
            address = ReadU32(addr->Data(), addr->Length(), at);
            netmask = proposed.netmask;
            gateway = proposed.gateway;
            extra = proposed.extraAddress;
            text = ByteString(proposed.text, 0, proposed.textLength);
            if (address == 0 || netmask == 0) {
                SendEmptyResponse(command, 0, StatusInvalidAddress,
                                  replyAddress, replyPort);
                return;
            }
        }
    }

    if (name) {
        const ByteString newName(name->Data(), 0, name->Length());
        {
            rt::MutexLock guard(sendLock);
            interfaces[0]->setName(newName.Text());
        }
        hellos.MarkStale();
    }

    if (settings) {
        // The peer is answered before the host applies anything.
        SendEmptyResponse(command, 0, StatusOk, replyAddress, replyPort);
        interfaces[0]->applySettings(autoAddress, address, netmask, gateway,
                                     extra, text.Text());
        return;
    }
    // A request that named the interface and nothing else gets no answer.
    if (!name) SendEmptyResponse(command, 0, StatusOk, replyAddress, replyPort);
}

void NamerCore::HandleHostStatus(const CommandRequest& r) {
    const int32_t s = callbacks.forward1100();
    SendEmptyResponse(Command::HostStatus, 0, s, r.replyAddress, r.replyPort);
}

void NamerCore::HandleHostAction(const CommandRequest& r) {
    const int32_t s = VerifyCredentials(r.records);
    SendEmptyResponse(Command::HostAction, 0, s, r.replyAddress, r.replyPort);
    // The host acts only after the peer has been answered.
    if (s == StatusOk) callbacks.forward1099();
}

// Each requested type is answered once, in the order of its first request:
// naming a type many times must not draw an answer many times the size of
// the request (a spoofed sender would have it sent to a victim).  The reply
// list is sized once; growing it record by record would copy it whole at
// every step.  Linear in the request, plus one copy of each record sent.
void NamerCore::HandleGetRecords(const CommandRequest& r) {
    const RecordList& request = r.records;
    const uint32_t TypeCount = 256;  // a type is one byte on the wire
    bool asked[TypeCount] = {};
    const NamerRecord* found[TypeCount];
    uint32_t foundCount = 0;
    int32_t s = StatusOk;
    RecordList reply;
    {
        rt::MutexLock guard(sendLock);
        for (uint32_t i = 0; i < request.Count(); ++i) {
            const uint32_t type = static_cast<uint32_t>(request[i].Type());
            if (type < TypeCount) {
                if (asked[type]) continue;
                asked[type] = true;
            }
            const NamerRecord* r = FindRecord(request[i].Type());
            if (r)
                found[foundCount++] = r;
            else
                s = StatusUnknownRecord;
        }
        if (!reply.Resize(foundCount, true)) foundCount = reply.Count();
        for (uint32_t i = 0; i < foundCount; ++i) reply[i] = *found[i];
    }
    SendResponse(Command::GetRecords, 0, s, reply, r.replyAddress, r.replyPort);
}

// Answers the sender itself, whatever flag 0x40 asked for.
void NamerCore::HandleBootAction(const CommandRequest& r) {
    const int32_t s = callbacks.forward100();
    SendEmptyResponse(Command::BootAction, 0, s, r.senderAddress, r.senderPort);
}

// The host's reply records go back as they are; record 33 is added only
// when the host gave none.
void NamerCore::HandleUserCommand(const CommandRequest& r) {
    RecordList reply;
    const int32_t s = callbacks.runUserCommand(r.command, r.records, reply);
    SendResponse(r.command, 0, s, reply, r.replyAddress, r.replyPort);
}
