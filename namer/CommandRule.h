// CommandRule: one row of the command table, everything the receive thread
// needs to know about a command before it runs it: who may send it, how its
// support is decided, whether its records are parsed, and its handler.
//
// Adding a command is one row in CommandTable.cpp and one handler.
#ifndef NAMER_COMMANDRULE_H
#define NAMER_COMMANDRULE_H

#include <stdint.h>

#include "namer/util/RecordList.h"

class NamerCore;

// Who may send a command and have it acted on.
enum CommandSender {
    // Any device: taken whether or not a record 33 names this device.
    AnySender,
    // Only a peer whose records name this device; dropped otherwise.
    AddressingSender
};

// How CheckCommandSupport answers for a command, and so whether it is run.
enum CommandSupport {
    NeverServed,           // 2: the command has no handler here
    ServedByLibrary,       // 0: the library serves it alone
    ServedByHost,          // what the host says; its 8 serves it in boot-up
    ServedInBootUpByHost,  // as ServedByHost, but a 0 becomes 8 (boot-up only)
    ServedByUserCommand    // the host's user-command answer; only 0 runs
};

// What a handler gets: the command, its flags, its records (empty unless
// the row asks for them), where the answer goes and the sender itself, and
// the interface chosen for the sender.  The records are valid for the call.
struct CommandRequest {
    int32_t command;
    uint8_t flags;
    const RecordList& records;
    uint32_t replyAddress;
    uint16_t replyPort;
    uint32_t senderAddress;
    uint16_t senderPort;
    int32_t interfaceIndex;
};

struct CommandRule {
    int32_t command;  // the user-command row stands for every command from 64
    CommandSender sender;
    CommandSupport support;
    bool readsRecords;
    // Null for a command that has no effect (hellos and boot-up probes of
    // other devices, and this device's own coming back).
    void (NamerCore::*handle)(const CommandRequest& request);
};

#endif
