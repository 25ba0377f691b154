// JsonWriter: one JSON document per result (written as its live list
// fills), or one line per row of a streamed list (see Writer.h).
#ifndef TOOLS_NAMER_OUTPUT_JSONWRITER_H
#define TOOLS_NAMER_OUTPUT_JSONWRITER_H

#include "tools/namer/output/Writer.h"

namespace peer {

class JsonWriter : public Writer {
public:
    explicit JsonWriter(std::ostream& out);

    void Start(const std::string& command, const ResultShape& shape) override;
    void Attr(const std::string& key, const nlohmann::json& value) override;
    void Text(const std::string& line) override;
    void StartList(const std::string& key, const ListShape& shape) override;
    void Preview(const Row& row) override;
    void Item(const Row& row) override;
    void EndList() override;
    void End() override;

private:
    nlohmann::json Envelope() const;

    std::ostream& out_;
    std::string command_;
    ResultShape shape_;
    nlohmann::json document_;
    std::string list_;  // the key of the open list
    bool stream_ = false;
    bool streamed_ = false;
    bool live_ = false;    // the open list is live
    bool opened_ = false;  // the document is written up to its list
    size_t items_ = 0;     // rows of the live list written
};

}  // namespace peer

#endif
