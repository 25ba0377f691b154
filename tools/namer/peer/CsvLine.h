// CsvLine: the fields of one line of CSV, as plan files are read.
#ifndef TOOLS_NAMER_PEER_CSVLINE_H
#define TOOLS_NAMER_PEER_CSVLINE_H

#include <optional>
#include <string>
#include <vector>

namespace peer {

// Splits one CSV line into fields (quoted or not; "" inside quotes is a
// quote) and takes one leading ' off each field: namer's CSV writer puts
// one before every field that starts like a spreadsheet formula or with a
// ' itself, so its lines read back exactly.  Nothing when a quoted field
// is not closed or is followed by anything but a comma.
std::optional<std::vector<std::string>> ParseCsvLine(const std::string& line);

}  // namespace peer

#endif
