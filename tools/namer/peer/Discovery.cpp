// Discovery: queries, rounds and hello collection.
#include "tools/namer/peer/Discovery.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "namer/wire/FieldCodec.h"
#include "namer/wire/Protocol.h"
#include "tools/namer/peer/AddressText.h"
#include "tools/namer/peer/Broadcast.h"
#include "tools/namer/peer/RecordValues.h"

namespace peer {

namespace {

// Largest encoded header: magic, version, flags and three 5-byte varints.
constexpr size_t MaxHeader = 6 + 3 * 5;

// Datagrams read at most after a round's window, from what waits in the
// sockets: more hellos than their receive buffers hold, so that a flood
// arriving as fast as they are read cannot hold the round open.
constexpr size_t LateDatagramLimit = 65536;

// Counts a record's bytes on the wire (type byte, length varint, value) so that EncodeQuery can
// budget the query against the device's buffer.
size_t EncodedSize(const WireRecord& record) {
    return 1 + VarintSize(static_cast<uint32_t>(record.value.size())) +
           record.value.size();
}

// The hello in a datagram, if it is one that can answer a query with these
// filters sent to `target`, placed on the interface it arrived on.
std::optional<DeviceDescription> HelloIn(const Datagram& datagram,
                                         Endpoint target,
                                         const std::vector<WireRecord>& filters,
                                         const DatagramChannel& channel) {
    // Oversized datagrams are refused before any decoding, since no device could have sent them.
    if (LongerThanDevice(datagram)) return std::nullopt;
    std::optional<Message> message =
        DecodeMessage(datagram.bytes.data(), datagram.bytes.size());
    // Hellos travel as requests with command Hello, so a response or any other command is skipped.
    if (!message || message->IsResponse() || message->command != Command::Hello)
        return std::nullopt;
    // Port-1069 traffic may be announcements or answers to other peers, so it must match the
    // filters and, for a query to one address, come from that address; direct answers to the
    // tool's sockets are taken as answers to its own query.
    if (datagram.toProtocolPort) {
        if (target.address != LimitedBroadcast &&
            datagram.from.address != target.address)
            return std::nullopt;
        if (!HelloMatches(*message, filters)) return std::nullopt;
    }
    std::optional<DeviceDescription> device =
        DescribeDevice(*message, datagram.from.address);
    // Placing happens here so that the interface index is known before Discover keys the device by
    // it.
    if (device) PlaceDevice(*device, datagram.arrivedOn, channel.Interfaces());
    return device;
}

bool SendQuery(DatagramChannel& channel, Endpoint target,
               const RequestEncoder& encode) {
    // A query to one address goes once, with no flags and by the routing table. Only the limited
    // broadcast fans out over the interfaces, and it asks for broadcast replies too only when the
    // channel can hear port 1069.
    if (target.address != LimitedBroadcast) {
        const Bytes plain = encode(0);
        return !plain.empty() && channel.Send(plain, target);
    }
    return SendToEveryInterface(
        channel, encode,
        channel.HearsProtocolPort() ? ReplyMode::Both : ReplyMode::Direct);
}

}  // namespace

bool LongerThanDevice(const Datagram& datagram) {
    return datagram.bytes.size() > DeviceReceiveBuffer;
}

bool LongDatagrams::Drop(const Datagram& datagram) {
    if (!LongerThanDevice(datagram)) return false;
    // The post-increment makes the test true only for the first oversized datagram, so the warning
    // is written once and the rest are only counted.
    if (count_++ == 0)
        Note(notes_, "warning: dropped a datagram of " +
                         std::to_string(datagram.bytes.size()) +
                         " bytes from " + FormatIpv4(datagram.from.address) +
                         ", longer than a device's " +
                         std::to_string(DeviceReceiveBuffer) +
                         "-byte receive buffer (further ones are counted)");
    return true;
}

void LongDatagrams::NoteCount() const {
    // The first one was noted already, so the summary is written only when there were two or more.
    if (count_ > 1)
        Note(notes_, std::to_string(count_) +
                         " datagrams longer than a device's receive buffer "
                         "dropped");
}

Bytes EncodeQuery(const std::vector<WireRecord>& filters,
                  const std::vector<uint32_t>& known, size_t& listed,
                  uint8_t flags) {
    std::vector<WireRecord> records = filters;
    listed = 0;
    if (!known.empty()) {
        // The budget is the worst-case header, then every filter, then the KnownDevices record's
        // own type and length bytes. With no filters that is 21 + 3 = 24 bytes, which leaves 8168
        // bytes for entries.
        size_t used = MaxHeader;
        for (const WireRecord& filter : filters) used += EncodedSize(filter);
        // Type byte and a length varint of at most 2 bytes (8192 < 0x4000).
        used += 3;
        // If the filters alone fill the buffer, room is 0 rather than an unsigned wrap, and the
        // KnownDevices record still goes out with no entries.
        const size_t room =
            used < DeviceReceiveBuffer ? DeviceReceiveBuffer - used : 0;
        listed = std::min(known.size(), room / KnownDeviceEntrySize);
        const std::vector<uint32_t> entries(
            known.begin(), known.begin() + static_cast<long>(listed));
        records.push_back(
            WireRecord{Record::KnownDevices, EncodeKnownDevices(entries)});
    }
    return EncodeRequest(Command::Query, flags, records);
}

bool Conflicted(const DeviceDescription& device) {
    return !ConflictText(device).empty();
}

std::string ConflictText(const DeviceDescription& device) {
    // A second sender is checked first: when both conflicts hold, only the two senders are named.
    if (device.otherSender)
        return FormatMac(device.mac) + " is claimed by two senders, " +
               FormatIpv4(device.source) + " and " +
               FormatIpv4(*device.otherSender);
    // Only a static address has to equal the datagram's source; an automatic one is not compared.
    const bool isStatic = device.settings && !device.settings->automatic;
    if (isStatic && device.address && *device.address != device.source)
        return "the hello of " + FormatMac(device.mac) + " came from " +
               FormatIpv4(device.source) + " but names the static address " +
               FormatIpv4(*device.address);
    return "";
}

void HeardAgain(DeviceDescription& first, const DeviceDescription& later) {
    // Only the first differing sender is kept. The same sender again changes nothing, and a third
    // sender is not recorded.
    if (later.source != first.source && !first.otherSender)
        first.otherSender = later.source;
}

bool HelloMatches(const Message& hello,
                  const std::vector<WireRecord>& filters) {
    for (const WireRecord& filter : filters) {
        const WireRecord* own = hello.Find(filter.type);
        // Sizes must match before any byte is compared, so a type-32 filter whose length differs
        // from the hello's record fails as well.
        if (!own || own->value.size() != filter.value.size()) return false;
        // For type 32 the first byte must be equal and the second only when the filter's is
        // nonzero: filter {5,0} matches 5/7 and 5/9, while {5,7} matches only 5/7.
        if (filter.type == Record::DeviceType && filter.value.size() >= 2) {
            if (own->value[0] != filter.value[0]) return false;
            if (filter.value[1] != 0 && own->value[1] != filter.value[1])
                return false;
        } else if (own->value != filter.value) {
            return false;
        }
    }
    return true;
}

std::vector<DeviceDescription> Discover(DatagramChannel& channel,
                                        const DiscoveryOptions& options,
                                        const DiscoveryEvents& events,
                                        bool& sendOk, const Notes& notes) {
    // Rows are keyed by hardware address and interface index together, so one device heard on two
    // interfaces gives two rows.
    std::vector<DeviceDescription> found;
    LongDatagrams tooLong(notes);
    bool full = false;
    // Hardware address and interface heard on: index in `found`.
    std::map<std::pair<uint64_t, unsigned>, size_t> seen;
    std::vector<uint32_t> knownAddresses;
    sendOk = true;
    if (options.window < DeviceAnswerDelay) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.3g",
                      std::chrono::duration<double>(options.window).count());
        Note(notes, std::string("warning: listening ") + seconds +
                        " s for answers, but devices answer after a random "
                        "delay of up to 1 s: some will be missed (the "
                        "default, 2.5 s, hears them all)");
    }
    // A local copy, so that late arrivals can add a single round beyond options.rounds.
    int rounds = options.rounds;
    for (int round = 0; round < rounds; ++round) {
        // Set when a new device is read in the last fifth of the window or
        // after it.
        bool lateNews = false;
        size_t listed = 0;
        // The encoder reads knownAddresses by reference, so each round lists every address found
        // before it. `listed` holds the count from the last encoding made.
        const RequestEncoder encode = [&](uint8_t flags) {
            return EncodeQuery(options.filters, knownAddresses, listed, flags);
        };
        // A failed send ends every remaining round and is reported through sendOk; the devices
        // found so far are still returned.
        if (!SendQuery(channel, options.target, encode)) {
            sendOk = false;
            break;
        }
        if (events.onQuery) events.onQuery(round + 1, listed);
        const Clock::time_point deadline = Clock::now() + options.window;
        // With the default 2.5 s window, lateAfter falls 500 ms before the deadline.
        const Clock::time_point lateAfter = deadline - options.window / 5;
        const auto take = [&](const Datagram& datagram) {
            if (tooLong.Drop(datagram)) return;
            std::optional<DeviceDescription> device =
                HelloIn(datagram, options.target, options.filters, channel);
            if (!device) return;
            const std::pair<uint64_t, unsigned> key{device->mac,
                                                    device->heardOnIndex};
            const auto known = seen.find(key);
            // At the limit, devices already found still reach HeardAgain; only new ones are
            // refused, with a single warning.
            if (found.size() >= options.maxDevices && known == seen.end()) {
                if (!full)
                    Note(notes,
                         "warning: " + std::to_string(options.maxDevices) +
                             " devices found, the most kept; further "
                             "ones are left out");
                full = true;
                return;
            }
            const bool isNew = known == seen.end();
            if (events.onHello)
                events.onHello(round + 1, *device, isNew,
                               datagram.toProtocolPort);
            if (!isNew) {
                HeardAgain(found[known->second], *device);
                return;
            }
            seen.emplace(key, found.size());
            // Only devices that report an address go into KnownDevices, so one without an address
            // is asked again in each round.
            if (device->address) knownAddresses.push_back(*device->address);
            found.push_back(std::move(*device));
            // The test uses the current time, so hellos read from the sockets after the deadline
            // also count as late.
            lateNews = lateNews || Clock::now() >= lateAfter;
        };
        Datagram datagram;
        while (channel.Receive(datagram, deadline)) take(datagram);
        // Hellos already waiting when the window ends count too: a busy
        // host may run the tool too late to read them in it.
        for (size_t late = 0;
             late < LateDatagramLimit && channel.ReceiveWaiting(datagram);
             ++late)
            take(datagram);
        // Devices still being found as the last round ended: the window
        // was short for this network or host, and others may answer later
        // still.  One more round, naming the devices found, asks them.
        if (round + 1 == rounds && rounds == options.rounds && lateNews)
            ++rounds;
        // enough is never consulted after the final round or after a round with late news. The
        // extra round is added at most once, because after it `rounds` no longer equals
        // options.rounds.
        if (!lateNews && round + 1 < rounds && options.enough &&
            options.enough(found))
            break;
    }
    // Written once, after every round, so the total covers the whole discovery.
    tooLong.NoteCount();
    return found;
}

// Sends no filters and no KnownDevices record; the listed count is thrown away.
bool SendDiscoveryQuery(DatagramChannel& channel, Endpoint target) {
    size_t listed = 0;
    return SendQuery(channel, target, [&](uint8_t flags) {
        return EncodeQuery({}, {}, listed, flags);
    });
}

// The first hardware address seen claims each address, and a different one later marks the address
// shared. The same device heard on two interfaces reports one hardware address and is not counted.
std::set<uint32_t> SharedAddresses(
    const std::vector<DeviceDescription>& devices) {
    std::map<uint32_t, uint64_t> owner;
    std::set<uint32_t> shared;
    for (const DeviceDescription& device : devices) {
        if (!device.address) continue;
        const auto [it, isNew] = owner.emplace(*device.address, device.mac);
        if (!isNew && it->second != device.mac) shared.insert(*device.address);
    }
    return shared;
}

// The whole window is always awaited, with no early return, so that a second sender answering
// after the first is still caught.
std::optional<DeviceDescription> LookUpDevice(
    DatagramChannel& channel, Endpoint target, uint64_t mac,
    Clock::duration window, std::vector<DeviceDescription>* others) {
    size_t listed = 0;
    const RequestEncoder encode = [&](uint8_t flags) {
        return EncodeQuery({}, {}, listed, flags);
    };
    if (!SendQuery(channel, target, encode)) return std::nullopt;
    const Clock::time_point deadline = Clock::now() + window;
    std::optional<DeviceDescription> first;
    Datagram datagram;
    while (channel.Receive(datagram, deadline)) {
        std::optional<DeviceDescription> device =
            HelloIn(datagram, target, {}, channel);
        // Every hello of another device is passed on, repeats included, until DefaultMaxDevices
        // entries are held.
        if (device && device->mac != mac && others &&
            others->size() < DefaultMaxDevices)
            others->push_back(*device);
        if (!device || device->mac != mac) continue;
        // Hellos for the same device that arrive on other interfaces after the first one are
        // ignored.
        if (!first)
            first = std::move(device);
        else if (device->heardOnIndex == first->heardOnIndex)
            HeardAgain(*first, *device);
    }
    return first;
}

}  // namespace peer
