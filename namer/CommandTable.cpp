// The command table: one row per command the device knows.  Every rule of a
// command is in its row; the receive thread (Reception.cpp) only reads it.
#include "namer/NamerCore.h"
#include "namer/wire/Protocol.h"

// Returns a pointer into static storage that stays valid for the program's life, so callers never
// free it or copy it.
const CommandRule* NamerCore::FindCommandRule(int32_t command) {
    // clang-format off
    static const CommandRule Rules[] = {
        // command                          sender            support               records handler
        {Command::Ping,                     AddressingSender, ServedByLibrary,      false, &NamerCore::HandlePing},
        {Command::Hello,                    AnySender,        NeverServed,          false, 0},
        {Command::Query,                    AnySender,        ServedByLibrary,      true,  &NamerCore::HandleQuery},
        {Command::BootUp,                   AddressingSender, NeverServed,          false, 0},
        {Command::SetNetworkSettings,       AddressingSender, ServedByHost,         true,  &NamerCore::HandleNetworkSettings},
        {Command::SetNetworkSettingsNotify, AddressingSender, ServedByHost,         true,  &NamerCore::HandleNetworkSettings},
        {Command::HostStatus,               AddressingSender, ServedByHost,         false, &NamerCore::HandleHostStatus},
        {Command::HostAction,               AddressingSender, ServedByHost,         true,  &NamerCore::HandleHostAction},
        {Command::GetRecords,               AddressingSender, ServedByHost,         true,  &NamerCore::HandleGetRecords},
        {Command::BootAction,               AddressingSender, ServedInBootUpByHost, false, &NamerCore::HandleBootAction},
    };
    // clang-format on
    static const CommandRule UserCommandRule = {
        Command::FirstUserCommand, AddressingSender, ServedByUserCommand, true,
        &NamerCore::HandleUserCommand};

    // Checked before the table, so every command at or above FirstUserCommand gets the single
    // shared user-command row, even one a table row might also name. That row's command field
    // stays FirstUserCommand, which is why HandleUserCommand reads the real number from the
    // request.
    if (command >= Command::FirstUserCommand) return &UserCommandRule;
    // A linear search over the ten rows where the first match wins, so a duplicated command would
    // hide its later row.
    for (uint32_t i = 0; i < sizeof Rules / sizeof Rules[0]; ++i)
        if (Rules[i].command == command) return &Rules[i];
    // Reached by any command below FirstUserCommand that has no row, negative values included.
    return 0;
}
