// Plan: a plan file, the network settings for many devices, one CSV row
// per device keyed by its hardware address:
//
//   mac,address,netmask,gateway,dhcp,name,settings_text[,user,password_file]
//
// The header names the columns (any order; only mac is required; others
// are ignored).  A mac takes any form ParseMac reads; an address may carry
// its prefix length (10.1.2.3/24, giving the netmask), and a netmask may
// be a length (24).  One ' at the start of a cell is taken off first
// (ParseCsvLine): the CSV writer puts one before every cell that a
// spreadsheet would take for a formula (=, +, -, @, tab, carriage return)
// and before one that starts with ' itself, so what `discover --plan`
// writes reads back exactly.  An
// empty cell keeps what the device has.  dhcp is true/false (yes/no, 1/0);
// name and settings_text are escaped as `discover` prints them ("\\",
// "\xNN").  user and password_file give a row its own credentials; a
// password file is a relative path without ".." to a regular file of at
// most 4096 bytes that stays, links followed, inside the plan's folder
// (see ReadPlanPasswordFile), so that a plan from elsewhere cannot send
// other files to the network.  Empty lines and lines starting with '#'
// are skipped.
#ifndef TOOLS_NAMER_PEER_PLAN_H
#define TOOLS_NAMER_PEER_PLAN_H

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "tools/namer/peer/Credentials.h"
#include "tools/namer/peer/DeviceDescription.h"
#include "tools/namer/peer/Notes.h"

namespace peer {

struct PlanRow {
    int line = 0;  // in the file, counting from 1
    uint64_t mac = 0;
    std::optional<uint32_t> address, netmask, gateway;
    std::optional<bool> dhcp;
    std::optional<std::string> name, settingsText;
    std::optional<Credentials> credentials;
    std::optional<std::string> invalid;  // why the row cannot be applied
};

// The columns of a plan as `discover --plan` writes them.
std::vector<std::string> PlanColumns();
// A device's current settings as a plan row's cells.
std::vector<std::string> PlanCells(const DeviceDescription& device);

// Reads the rows, from a file as namer writes it or as a spreadsheet
// saves it: a UTF-8 byte-order mark is skipped, ';' separates the cells
// when the header line holds more of them than commas, and columns that
// are not a plan's are ignored (named once in a note), as are empty cells
// past the last column.  A row that cannot be used is kept with `invalid`
// set; false, with `error` set, when the header is not a plan's (no mac
// column, a column repeated).  `folder` is the plan's folder, where its
// password files must be ("": the current directory); `credentials` are
// those of the command line.
bool ReadPlan(std::istream& text, const std::string& folder,
              const std::optional<Credentials>& credentials,
              std::vector<PlanRow>& rows, std::string& error,
              const Notes& notes = {});

// The settings a row asks of a device: its current ones with the row's
// cells laid over them.
struct PlannedSettings {
    std::optional<uint32_t> address;  // absent for an automatic address
    NetworkSettings settings;
    std::string name;
};

// Nothing, with `problem` set, when the row cannot be applied to this
// device: a static address without an address or netmask known, or
// settings that StaticSettingsProblem refuses (a foreign gateway only
// with `force`).
std::optional<PlannedSettings> PlanFor(const PlanRow& row,
                                       const DeviceDescription& device,
                                       bool force, std::string& problem);

// Whether the device already has these settings, as its hello says.
bool AlreadyHas(const DeviceDescription& device,
                const PlannedSettings& planned);

}  // namespace peer

#endif
