// Discovery: the query for devices and the collection of their hellos.
//
// A query (command 2) goes to the target; every device whose records match
// the query's filter records answers with a hello (command 1) to the
// query's sender after a random delay of up to one second.  Sent to the
// limited broadcast, the query goes out on every selected interface, and,
// when the tool hears port 1069, a second time with flag 0x40: a device
// without a route back, or on a foreign subnet, answers that one by
// broadcast.  A device is listed once per interface it was heard on,
// whichever way it answered there; hellos
// that reach port 1069 from elsewhere (announcements, answers to other
// peers) count only when they match the filters, and, for a query to one
// address, only when they come from there.  The window of a
// round has to cover that delay plus the time the device takes to notice
// the query, hence the default of 2.5 s; hellos already waiting in the
// sockets when the window ends count too (a busy host may run the tool
// too late to read them in it), and when the last round found devices in
// the last fifth of its window or after it, one more round follows.  Later rounds carry a KnownDevices
// record naming every device found so far, so that only new ones answer.
#ifndef TOOLS_NAMER_PEER_DISCOVERY_H
#define TOOLS_NAMER_PEER_DISCOVERY_H

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tools/namer/peer/DatagramChannel.h"
#include "tools/namer/peer/DeviceDescription.h"
#include "tools/namer/peer/Message.h"
#include "tools/namer/peer/Notes.h"

namespace peer {

constexpr auto DefaultDiscoveryWindow = std::chrono::milliseconds(2500);
// Devices answer a query after a random delay of up to 999 ms: a shorter
// window misses those that draw a longer one.
constexpr auto DeviceAnswerDelay = std::chrono::milliseconds(1000);

// A device reads datagrams into a buffer of this size; a longer query would
// arrive cut and be dropped as inconsistent.
constexpr size_t DeviceReceiveBuffer = 8192;

// Devices kept by default by a discovery or a live table; a LAN host
// that forges hellos for ever new hardware addresses fills no more.
constexpr size_t DefaultMaxDevices = 10000;

// Whether `datagram` is longer than DeviceReceiveBuffer: no device sends
// one, so it is dropped unread.
bool LongerThanDevice(const Datagram& datagram);

// Counts the datagrams LongerThanDevice and notes the first.
class LongDatagrams {
public:
    explicit LongDatagrams(Notes notes) : notes_(std::move(notes)) {}

    // True, after counting it, when `datagram` is too long to be a
    // device's.
    bool Drop(const Datagram& datagram);
    uint64_t Count() const { return count_; }
    // Notes how many there were, when more than the one noted already.
    void NoteCount() const;

private:
    Notes notes_;
    uint64_t count_ = 0;
};

struct DiscoveryOptions {
    Endpoint target;
    Clock::duration window = DefaultDiscoveryWindow;  // per round
    int rounds = 1;
    std::vector<WireRecord> filters;        // records 32 and 37 to 40
    size_t maxDevices = DefaultMaxDevices;  // rows past it are not kept
    // Asked after each round but the last with the devices found so far:
    // true when the rounds still to come are not needed (every device a
    // plan names was heard).  A round that late arrivals call for is
    // still sent.
    std::function<bool(const std::vector<DeviceDescription>&)> enough;
};

// The query datagram: the filters, then, when `known` is not empty, one
// KnownDevices record with an entry per address.  Entries that would make
// the datagram longer than DeviceReceiveBuffer are left out (those devices
// answer again and are recognised as known); `listed` tells how many went
// in.
Bytes EncodeQuery(const std::vector<WireRecord>& filters,
                  const std::vector<uint32_t>& known, size_t& listed,
                  uint8_t flags = 0);

// What a caller may watch while discovery runs (each may be empty).
struct DiscoveryEvents {
    // A round's query went out naming `known` devices (rounds count from 1).
    std::function<void(int round, size_t known)> onQuery;
    // A hello arrived; `isNew` is false for a device already found,
    // `broadcast` tells that it came to port 1069 (an answer with flag
    // 0x40, or an announcement, or an answer to another peer).
    std::function<void(int round, const DeviceDescription& device, bool isNew,
                       bool broadcast)>
        onHello;
};

// Runs the rounds and returns every device found, one per hardware address
// and interface heard on (with every later hello taken in by HeardAgain,
// so that a second sender shows as a conflict), in order of arrival, at
// most
// `options.maxDevices` of them.  False in `sendOk` when a query could not
// be sent.  `notes` hears of hellos too long to be a device's and of the
// limit, once each, and first of a window shorter than DeviceAnswerDelay.
std::vector<DeviceDescription> Discover(DatagramChannel& channel,
                                        const DiscoveryOptions& options,
                                        const DiscoveryEvents& events,
                                        bool& sendOk,
                                        const Notes& notes = Notes());

// The addresses that more than one device (hardware address) reports.
std::set<uint32_t> SharedAddresses(
    const std::vector<DeviceDescription>& devices);

// Whether the hellos heard for a device cannot all be the device's: a
// second sender spoke for its hardware address on the same interface
// (otherSender), or its hello names a static address other than the one it
// came from.  A conflicted device gets no credentials.
bool Conflicted(const DeviceDescription& device);
// The conflict in words, naming both senders (or the sender and the
// address its hello names); "" when there is none.
std::string ConflictText(const DeviceDescription& device);
// Takes a later hello of the same device, heard on the same interface,
// into `first`: from another sender it is a conflict.
void HeardAgain(DeviceDescription& first, const DeviceDescription& later);

// Whether a hello's records match the filters as a device would judge
// them: type 32 by its first byte, and its second unless that is 0; every
// other type byte for byte.  A type the hello does not carry fails.
bool HelloMatches(const Message& hello, const std::vector<WireRecord>& filters);

// Sends one query without filters (see SendToEveryInterface for the
// limited broadcast); false when it could not be sent.
bool SendDiscoveryQuery(DatagramChannel& channel, Endpoint target);

// Sends one query and listens for the whole `window` for hellos of the
// device with hardware address `mac`: the first one heard, with the later
// ones on its interface taken in by HeardAgain.  A host that answers at
// once for a device that answers after its random delay is thus found out
// as a conflict rather than believed.  `others`, when given, receives the
// other devices heard meanwhile (at most DefaultMaxDevices hellos).
std::optional<DeviceDescription> LookUpDevice(
    DatagramChannel& channel, Endpoint target, uint64_t mac,
    Clock::duration window, std::vector<DeviceDescription>* others = nullptr);

}  // namespace peer

#endif
