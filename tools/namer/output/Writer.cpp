// Writer: the choice of the writer.
#include "tools/namer/output/Writer.h"

#include "tools/namer/output/CsvWriter.h"
#include "tools/namer/output/JsonWriter.h"
#include "tools/namer/output/TableWriter.h"

namespace peer {

std::unique_ptr<Writer> MakeWriter(OutputFormat format, std::ostream& out,
                                   bool terminal) {
    // Table is also the fallback: any value other than Json or Csv reaches the return after the
    // switch, and only the table writer is told about the terminal.
    switch (format) {
    case OutputFormat::Json:
        return std::make_unique<JsonWriter>(out);
    case OutputFormat::Csv:
        return std::make_unique<CsvWriter>(out);
    case OutputFormat::Table:
        break;
    }
    return std::make_unique<TableWriter>(out, terminal);
}

}  // namespace peer
