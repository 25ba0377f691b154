// namer_fuzz_seeds <corpus folder>: writes the seed corpus of every fuzzer
// from real datagrams: a request of every command (and of the flag
// variants), the answers that a core gives to them, its full and short
// hello and its boot-up probe.  Each fuzzer gets its own folder:
//
//   handle_packet/   whole datagrams
//   parse_records/   their payloads
//   field_readers/   record values and headers as read programs
//                    (layout in FieldReaderProgram.h)
//   descramble/      scrambled user names and passwords
//
// Files are named after what they hold and rewritten in place; the output
// depends only on this source, so a rerun changes nothing.  Takes well under
// a second: the cores run against the fakes of tests/support (CoreHarness).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/FieldReaderProgram.h"
#include "namer/wire/Packet.h"
#include "namer/wire/Protocol.h"
#include "namer/wire/Scramble.h"
#include "tests/support/CoreHarness.h"
#include "tests/support/CoreRecordAccess.h"
#include "tests/support/Datagram.h"

namespace {

using namespace testwire;
using fuzzing::Reader;

const uint32_t Peer = 0xC0A80132;  // 192.168.1.50
const uint16_t PeerPort = 5000;

struct Named {
    std::string name;
    Bytes bytes;
};

class CorpusWriter {
public:
    explicit CorpusWriter(std::string root) : root_(std::move(root)) {}
    bool Write(const std::string& target, const std::string& name,
               const Bytes& bytes) {
        std::error_code ignored;
        std::filesystem::create_directories(root_ + "/" + target, ignored);
        const std::string path = root_ + "/" + target + "/" + name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out)
            std::fprintf(stderr, "namer_fuzz_seeds: cannot write %s\n",
                         path.c_str());
        return static_cast<bool>(out);
    }

private:
    std::string root_;
};

std::string ScrambledText(const std::string& plain, uint32_t seed) {
    std::vector<char> out(plain.size() + 2);
    Scramble(plain.c_str(), seed, out.data(),
             static_cast<uint32_t>(out.size()));
    return out.data();
}

Bytes Credentials() {
    Bytes value = Str(ScrambledText("admin", 17));
    Append(value, Str(ScrambledText("secret", 40)));
    return value;
}

// Record 36: auto flag, netmask, gateway, extra address, settings text.
Bytes Settings(uint8_t autoAddress) {
    Bytes value = {autoAddress};
    Append(value, U32(0xFFFFFF00));
    Append(value, U32(0xC0A80101));
    Append(value, U32(0));
    Append(value, Str("static"));
    return value;
}

std::vector<Named> Requests(uint64_t mac) {
    const Rec own = {Record::HardwareAddress, Mac(mac)};
    Bytes known = U32(0xC0A80114);
    Append(known, Str("eth0"));
    Bytes services = Str("http");
    Append(services, {0x50, 0x00});
    return {
        {"ping", Datagram(Command::Ping, 0, {own})},
        {"ping-broadcast-reply",
         Datagram(Command::Ping, FlagBroadcastReply, {own})},
        {"ping-other-device",
         Datagram(Command::Ping, 0, {{33, Mac(0x0A0B0C0D0E0F)}})},
        {"query-any", Datagram(Command::Query, 0, {})},
        {"query-device-type",
         Datagram(Command::Query, 0, {{Record::DeviceType, {5, 7}}})},
        {"query-known-devices", Datagram(Command::Query, FlagBroadcastReply,
                                         {{Record::KnownDevices, known},
                                          {Record::DeviceType, {5, 0}}})},
        {"query-texts",
         Datagram(Command::Query, 0,
                  {{Record::DeviceText37, Text("T37")},
                   {Record::DeviceText40, Text("Device forty")}})},
        {"settings", Datagram(Command::SetNetworkSettings, 0,
                              {own,
                               {Record::Credentials, Credentials()},
                               {Record::Name, Text("eth0")},
                               {Record::Address, U32(0xC0A80115)},
                               {Record::NetworkSettings, Settings(0)}})},
        {"settings-notify-auto",
         Datagram(Command::SetNetworkSettingsNotify, 0,
                  {own,
                   {Record::Credentials, Credentials()},
                   {Record::NetworkSettings, Settings(1)}})},
        {"settings-support-query",
         Datagram(Command::SetNetworkSettings, FlagSupportQuery, {own})},
        {"host-status", Datagram(Command::HostStatus, 0, {own})},
        {"host-action", Datagram(Command::HostAction, 0,
                                 {own, {Record::Credentials, Credentials()}})},
        {"get-records", Datagram(Command::GetRecords, 0,
                                 {own,
                                  {Record::DeviceType, {}},
                                  {Record::DeviceText37, {}},
                                  {Record::DeviceText38, {}},
                                  {Record::ServiceList, {}}})},
        {"boot-action", Datagram(Command::BootAction, 0, {own})},
        {"unserved-6", Datagram(6, 0, {own})},
        {"unserved-8", Datagram(8, 0, {own})},
        {"unserved-12", Datagram(12, 0, {own})},
        {"user-64", Datagram(64, 0, {own, {Record::DeviceText37, Text("go")}})},
        {"user-70", Datagram(70, 0, {own})},
        {"command-2147483648", Datagram(0x80000000u, 0, {own})},
        {"service-list-record",
         Datagram(Command::Hello, 0, {own, {Record::ServiceList, services}})},
    };
}

Bytes PayloadOf(const Bytes& datagram) {
    PacketHeader header;
    if (ReadHeader(datagram.data(), static_cast<uint32_t>(datagram.size()),
                   header) != HeaderOk)
        return {};
    const auto begin = datagram.begin() + header.payloadOffset;
    return Bytes(begin, begin + header.payloadLength);
}

// A device as the seeds show it: it serves every command and publishes one
// service.  `name`, when given, is stored with visibility 2 (in no hello).
void SetUpDevice(CoreHarness& h, const char* name) {
    for (int32_t command : {4, 5, 7, 9, 10, 11})
        h.host.support[command] = StatusOk;
    h.host.userSupport[64] = StatusOk;
    h.host.userReply = {NamerRecord(Record::DeviceText37, nullptr, 3)};
    NamerCore& core = h.Build();
    if (name) CoreRecordAccess::SetTextRecord(core, Record::Name, name, 2);
    core.AddServiceRecord(ByteString("http"), 80);
}

// The first datagram sent to address:port, or nothing within ten seconds.
Bytes FirstSentTo(const CoreHarness& h, uint32_t address, uint16_t port) {
    const auto sent = h.transport.WaitForSent(
        1, std::chrono::seconds(10), [=](const SentDatagram& d) {
            return d.address == address && d.port == port;
        });
    return sent.empty() ? Bytes() : sent[0].bytes;
}

// Every datagram a device meets: the requests, the answers that a core
// gives to each, and its own hellos and boot-up probe.
std::vector<Named> Datagrams() {
    CoreHarness h;
    SetUpDevice(h, "seed");
    NamerCore& core = *h.core;
    if (!h.Start()) return {};

    std::vector<Named> all;
    for (const Named& request : Requests(h.Mac())) {
        all.push_back({"request-" + request.name, request.bytes});
        h.transport.ClearSent();
        core.HandlePacket(request.bytes.data(),
                          static_cast<uint32_t>(request.bytes.size()), Peer,
                          PeerPort);
        const auto answers = h.transport.Sent();
        if (!answers.empty())
            all.push_back({"answer-" + request.name, answers[0].bytes});
    }
    // A query naming the device is answered with the full hello at once;
    // the first announcement round, due at once, is a short hello.
    const Bytes named =
        Datagram(Command::Query, 0, {{Record::Name, Text("seed")}});
    core.HandlePacket(named.data(), static_cast<uint32_t>(named.size()), Peer,
                      PeerPort);
    h.ReleaseEventThread();
    all.push_back({"hello-full", FirstSentTo(h, Peer, PeerPort)});
    all.push_back(
        {"hello-short", FirstSentTo(h, core.BroadcastAddress(0), NamerPort)});

    CoreHarness booting;
    SetUpDevice(booting, nullptr);
    if (booting.StartInBootUp())
        all.push_back(
            {"boot-up-probe", FirstSentTo(booting, 0xFFFFFFFFu, NamerPort)});
    return all;
}

std::vector<Named> ReadPrograms(const std::vector<Named>& datagrams) {
    const Reader V = fuzzing::VarintRead, U = fuzzing::U32Read,
                 S = fuzzing::StringRead, H = fuzzing::HwAddressRead;
    Bytes known = U32(0xC0A80114);
    Append(known, Str("eth0"));
    Append(known, U32(0xC0A80115));
    Append(known, Str("eth1"));
    std::vector<Named> programs = {
        {"settings-value",
         fuzzing::EncodeProgram({U, U, U, S}, 1, Settings(0))},
        {"credentials-value", fuzzing::EncodeProgram({S, S}, 0, Credentials())},
        {"known-devices-value", fuzzing::EncodeProgram({U, V, U, S}, 0, known)},
        {"hardware-address-value",
         fuzzing::EncodeProgram({H}, 0, Mac(0x001122334455))},
        {"address-value", fuzzing::EncodeProgram({U}, 0, U32(0xC0A80114))},
    };
    for (const Named& d :
         datagrams)  // the header's three varints, then records
        if (d.name == "request-ping" || d.name == "hello-full")
            programs.push_back(
                {d.name + "-header",
                 fuzzing::EncodeProgram({V, V, V, V, V, H}, 6, d.bytes)});
    return programs;
}

std::vector<Named> ScrambledTexts() {
    std::vector<Named> texts;
    const std::pair<const char*, uint32_t> plain[] = {{"admin", 1},
                                                      {"admin", 17},
                                                      {"secret", 40},
                                                      {"Pass-word_09", 63},
                                                      {"p@ss w0rd!", 30}};
    for (const auto& p : plain)
        texts.push_back({std::string("scrambled-") + p.first + "-" +
                             std::to_string(p.second),
                         Text(ScrambledText(p.first, p.second))});
    texts.push_back({"seed-a", Text("abc")});
    return texts;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: namer_fuzz_seeds <corpus folder>\n");
        return 2;
    }
    CorpusWriter out(argv[1]);
    bool ok = true;
    const std::vector<Named> datagrams = Datagrams();
    for (const Named& d : datagrams) {
        ok = out.Write("handle_packet", d.name, d.bytes) && ok;
        ok = out.Write("parse_records", d.name, PayloadOf(d.bytes)) && ok;
    }
    for (const Named& p : ReadPrograms(datagrams))
        ok = out.Write("field_readers", p.name, p.bytes) && ok;
    for (const Named& t : ScrambledTexts())
        ok = out.Write("descramble", t.name, t.bytes) && ok;
    return ok ? 0 : 1;
}
