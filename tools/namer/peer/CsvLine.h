// CsvLine: the fields of one line of CSV, as plan files are read.
#ifndef TOOLS_NAMER_PEER_CSVLINE_H
#define TOOLS_NAMER_PEER_CSVLINE_H

#include <optional>
#include <string>
#include <vector>

namespace peer {

// Splits one CSV line into fields at `separator` (',', or ';' as
// spreadsheets save CSV in many locales; quoted or not, "" inside quotes
// is a quote) and takes one leading ' off each field: namer's CSV writer
// puts one before every field that starts like a spreadsheet formula or
// with a ' itself, so its lines read back exactly.  Nothing when a quoted
// field is not closed or is followed by anything but the separator.
std::optional<std::vector<std::string>> ParseCsvLine(const std::string& line,
                                                     char separator = ',');

// The separator of a CSV file as its header line shows it: ';' when the
// line holds more semicolons than commas outside quotes, otherwise ','.
char CsvSeparator(const std::string& headerLine);

}  // namespace peer

#endif
