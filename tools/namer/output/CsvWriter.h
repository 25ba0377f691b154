// CsvWriter: a header and a line per row, every field quoted (see
// Writer.h).
#ifndef TOOLS_NAMER_OUTPUT_CSVWRITER_H
#define TOOLS_NAMER_OUTPUT_CSVWRITER_H

#include "tools/namer/output/Writer.h"

namespace peer {

class CsvWriter : public Writer {
public:
    explicit CsvWriter(std::ostream& out);

    void Start(const std::string& command, const ResultShape& shape) override;
    void Attr(const std::string& key, const nlohmann::json& value) override;
    void Text(const std::string& line) override;
    void StartList(const std::string& key, const ListShape& shape) override;
    void Preview(const Row& row) override;
    void Item(const Row& row) override;
    void EndList() override;
    void End() override;

private:
    void Header(const std::vector<std::string>& fields);
    void HeaderOnce();

    std::ostream& out_;
    ResultShape shape_;
    nlohmann::json fields_;  // the result's own
    ListShape list_;
    bool headerDue_ = false;
};

}  // namespace peer

#endif
