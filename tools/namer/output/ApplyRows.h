// ApplyRows: a row of an apply run (peer/Apply.h) as `namer apply` and the
// page of `namer serve` give it: its JSON record (line, mac, result,
// status, the settings given, detail, heardOn, changes old -> new), its
// table cells and the CSV columns.
#ifndef TOOLS_NAMER_OUTPUT_APPLYROWS_H
#define TOOLS_NAMER_OUTPUT_APPLYROWS_H

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/namer/output/Writer.h"
#include "tools/namer/peer/Apply.h"

namespace peer {

// The result word, with the refusal or why the row is invalid.
std::string RowResultText(const RowOutcome& outcome, const PlanRow& row);

// [{"field", "old", "new"}] of what a change does.
nlohmann::json ChangesJson(const std::vector<SettingChange>& changes);

Row ApplyRow(const PlanRow& row, const RowOutcome& outcome);

// The list of rows: the table's columns, drawn as they finish, and the
// CSV columns.
ListShape ApplyRowsShape();

}  // namespace peer

#endif
