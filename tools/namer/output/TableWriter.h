// TableWriter: results for people (see Writer.h).
#ifndef TOOLS_NAMER_OUTPUT_TABLEWRITER_H
#define TOOLS_NAMER_OUTPUT_TABLEWRITER_H

#include "tools/namer/output/TextTable.h"
#include "tools/namer/output/Writer.h"

namespace peer {

class TableWriter : public Writer {
public:
    // `terminal`: `out` is one, so lists with preview widths are drawn row
    // by row.
    TableWriter(std::ostream& out, bool terminal);

    void Start(const std::string& command, const ResultShape& shape) override;
    void Attr(const std::string& key, const nlohmann::json& value) override;
    void Text(const std::string& line) override;
    void StartList(const std::string& key, const ListShape& shape) override;
    void Preview(const Row& row) override;
    void Item(const Row& row) override;
    void EndList() override;
    void End() override;

private:
    std::ostream& out_;
    bool terminal_;
    ListShape list_;
    bool previewing_ = false;
    std::vector<TableRow> rows_;
};

}  // namespace peer

#endif
