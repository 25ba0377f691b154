// Peer: the peer library of namer, what a peer of the name service knows:
// how to reach devices on the local links, ask them, change their network
// settings and follow their presence.  It prints nothing and knows no
// command line: every operation takes a request and returns a value;
// what it has to say on the way goes to a Notes callback (Notes.h), and
// the devices it hears to the events of its request.  Front ends (the
// command line of ../cli, a web page, a binding) include this header.
//
// Which file to open for what:
//
//   operations, one request type each
//     Discovery.h       DiscoveryOptions: the query, the hellos, devices
//     Ping.h            PingRequest: command 0, round-trip times
//     ReadRecords.h     ReadRecordsRequest: command 10, stored records
//     HostCommand.h     HostCommandRequest (7, 9), SupportRequest (0x20)
//     SettingsChange.h  SettingsRequest: commands 4 and 5, confirmation
//     Confirmation.h    devices looked for at their new address, together
//     Apply.h           ApplyRequest: a plan or a range, rows in parallel
//     Announcement.h    WatchRequest: hellos and boot-up probes as heard
//     LiveTable.h       presence: new, booting, seen, silent, and the
//                       events new, changed, silent, back, gone
//     Presence.h        PresenceRequest: queries, the table, its events
//   where requests go
//     Route.h           Addressing (the device of a request), PlanRoute,
//                       CredentialsRoute, AskDevice
//     Exchange.h        one request and its answer, retries
//     Broadcast.h       the limited broadcast on every interface
//   sockets and interfaces
//     DatagramChannel.h the channel every operation runs on (faked in
//                       tests), ChannelFactory
//     UdpChannel.h      the real sockets (Linux)
//     LocalInterface.h  this host's interfaces and the subnet tests
//     SocketAddress.h   endpoints as the socket layer wants them
//   devices, messages and records
//     DeviceDescription.h  a device as its hello describes it
//     Message.h, WireRecord.h  a datagram and its records
//     RecordValues.h    the layouts of record values
//     CredentialsRecord.h, Credentials.h  record 2
//     RecordText.h, ProtocolNames.h  records, statuses, commands in words
//     PrintableText.h, AddressText.h, NumberText.h  texts made safe, parsed
//     AddressInput.h    addresses, netmasks and CIDR forms as typed
//   commissioning
//     Plan.h, CsvLine.h  plan files and their rows
//     AddressRange.h    free addresses of a range, the ARP probe
//     SettingsCheck.h   settings that cannot work
//     PasswordFile.h    credentials read from a file
//     Notes.h           what operations tell on the way
#ifndef TOOLS_NAMER_PEER_PEER_H
#define TOOLS_NAMER_PEER_PEER_H

#include "tools/namer/peer/Announcement.h"
#include "tools/namer/peer/Apply.h"
#include "tools/namer/peer/Discovery.h"
#include "tools/namer/peer/HostCommand.h"
#include "tools/namer/peer/LiveTable.h"
#include "tools/namer/peer/Ping.h"
#include "tools/namer/peer/Presence.h"
#include "tools/namer/peer/ReadRecords.h"
#include "tools/namer/peer/SettingsChange.h"
#include "tools/namer/peer/UdpChannel.h"

#endif
