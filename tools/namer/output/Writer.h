// Writer: where a verb hands its results, one writer per output format,
// chosen once for the run (as lldpd's client picks its txt, kv or json
// writer): no verb knows the format it prints in.
//
// A result is a document (Start ... End) holding fields (Attr), lists of
// rows (StartList, Item ..., EndList) and lines meant for people (Text).
// Each writer takes what its format shows:
//
//   table  the Text lines as they come, and the lists that have a table
//          header as aligned columns (on a terminal, a list with preview
//          widths is drawn row by row as it fills: Preview)
//   json   one object: "version" and "command", the fields, each list an
//          array of the rows' records (a live list's rows written as they
//          come, one per line); or, for a streamed list, one such object
//          per row and line (NDJSON)
//   csv    a header and a line per row of each list (the row's own CSV
//          cells, or its record's fields by name), or the result's own
//          fields as one line when it names csvFields
//
// Field names are camelCase in JSON and snake_case in CSV headers.
#ifndef TOOLS_NAMER_OUTPUT_WRITER_H
#define TOOLS_NAMER_OUTPUT_WRITER_H

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/namer/output/OutputFormat.h"

namespace peer {

// How a result is laid out where a format needs to know.
struct ResultShape {
    bool envelope = true;   // JSON: "version" and "command" come first
    bool indented = false;  // JSON: written indented (long lists)
    // CSV: the result is one line of these fields under a header; empty:
    // only its lists are written.
    std::vector<std::string> csvFields;
};

struct ListShape {
    // Table: the header of an aligned table of the rows' cells; empty: the
    // rows are not drawn (the result's Text lines tell them).
    std::vector<std::string> tableHeader;
    // Table on a terminal: the widths of rows drawn as they come; empty:
    // the list is drawn when complete.
    std::vector<size_t> previewWidths;
    // CSV: the columns; a row without cells of its own gives its record's
    // fields of these names, or the result's (set before the row) where
    // its record has none, so that every row names its device.
    std::vector<std::string> csvFields;
    // Every row is a result of its own, written as it comes.
    bool stream = false;
    // The rows are written as they come, inside the result: JSON writes the
    // result up to the list at once, each row as it comes, and the rest at
    // End (so a result with such a list is written even when not ended).
    // At most one per result, and no other list after it.
    bool live = false;
};

struct Row {
    nlohmann::json record;           // JSON: the entry; CSV: its fields by name
    std::vector<std::string> cells;  // table
    std::vector<std::string> csvCells;  // CSV, instead of the record's
};

class Writer {
public:
    virtual ~Writer() = default;
    // A result of `command` begins.
    virtual void Start(const std::string& command,
                       const ResultShape& shape = ResultShape()) = 0;
    // A field of the result.
    virtual void Attr(const std::string& key, const nlohmann::json& value) = 0;
    // A line for people: the table shows it at once, the others leave it
    // out.
    virtual void Text(const std::string& line) = 0;
    // The list under `key`: rows follow, then EndList.
    virtual void StartList(const std::string& key, const ListShape& shape) = 0;
    // A row shown before the list is complete where the writer shows
    // progress; the list's rows still follow as Items.
    virtual void Preview(const Row& row) = 0;
    virtual void Item(const Row& row) = 0;
    virtual void EndList() = 0;
    // The result is complete.  A result that fails before its end is not
    // ended, and a writer then leaves out what it still held.
    virtual void End() = 0;
};

// The writer of `format` on `out`; `terminal` tells the table writer that
// `out` is one.
std::unique_ptr<Writer> MakeWriter(OutputFormat format, std::ostream& out,
                                   bool terminal);

}  // namespace peer

#endif
