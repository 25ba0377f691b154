// JsonWriter: documents built field by field, written when complete.
#include "tools/namer/output/JsonWriter.h"

#include <ostream>

#include "tools/namer/output/DeviceRecord.h"

namespace peer {

JsonWriter::JsonWriter(std::ostream& out) : out_(out) {}

nlohmann::json JsonWriter::Envelope() const {
    return shape_.envelope ? JsonDocument(command_)
                           : nlohmann::json(nlohmann::json::object());
}

void JsonWriter::Start(const std::string& command, const ResultShape& shape) {
    command_ = command;
    shape_ = shape;
    document_ = Envelope();
    streamed_ = false;
}

void JsonWriter::Attr(const std::string& key, const nlohmann::json& value) {
    document_[key] = value;
}

void JsonWriter::Text(const std::string&) {}

void JsonWriter::StartList(const std::string& key, const ListShape& shape) {
    list_ = key;
    stream_ = shape.stream;
    if (stream_)
        streamed_ = true;
    else
        document_[key] = nlohmann::json::array();
}

void JsonWriter::Preview(const Row&) {}

void JsonWriter::Item(const Row& row) {
    if (!stream_) {
        document_[list_].push_back(row.record);
        return;
    }
    nlohmann::json line = Envelope();
    line.update(row.record);
    out_ << JsonText(line) << std::endl;
}

void JsonWriter::EndList() { stream_ = false; }

void JsonWriter::End() {
    if (!streamed_)
        out_ << JsonText(document_, shape_.indented ? 2 : -1) << std::endl;
}

}  // namespace peer
