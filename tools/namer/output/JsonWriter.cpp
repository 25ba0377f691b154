// JsonWriter: documents built field by field, written when complete or,
// from a live list on, as they come.
#include "tools/namer/output/JsonWriter.h"

#include <ostream>

#include "tools/namer/output/DeviceRecord.h"

namespace peer {

JsonWriter::JsonWriter(std::ostream& out) : out_(out) {}

// The starting object of the whole document and of each streamed line: JsonDocument(command_) when
// the shape asks for an envelope, else {}.
nlohmann::json JsonWriter::Envelope() const {
    return shape_.envelope ? JsonDocument(command_)
                           : nlohmann::json(nlohmann::json::object());
}

// Resets the per-result flags, so a writer reused for another result starts with nothing written.
void JsonWriter::Start(const std::string& command, const ResultShape& shape) {
    command_ = command;
    shape_ = shape;
    document_ = Envelope();
    streamed_ = false;
    opened_ = false;
}

// Once a live list is open, the document's head is already out, so each attribute is written
// directly as ,"key":value. It must therefore come after EndList, or it lands inside the array.
void JsonWriter::Attr(const std::string& key, const nlohmann::json& value) {
    if (opened_)
        out_ << ',' << JsonText(key) << ':' << JsonText(value);
    else
        document_[key] = value;
}

void JsonWriter::Text(const std::string&) {}

void JsonWriter::StartList(const std::string& key, const ListShape& shape) {
    list_ = key;
    stream_ = shape.stream;
    // Only a non-streamed list that starts before anything has been written goes out live.
    live_ = shape.live && !stream_ && !opened_;
    if (stream_) {
        streamed_ = true;
    } else if (live_) {
        // The document so far is written without its closing brace. From {"command":"apply"} the
        // output is {"command":"apply","rows":[. When the head is just "{", no comma is added.
        std::string head = JsonText(document_);
        head.pop_back();  // the closing brace, written at End
        if (head.size() > 1) head += ',';
        out_ << head << JsonText(key) << ":[" << std::flush;
        opened_ = true;
        items_ = 0;
    } else {
        document_[key] = nlohmann::json::array();
    }
}

void JsonWriter::Preview(const Row&) {}

// A live list writes each row as soon as it comes, with a comma before every row but the first. A
// streamed list writes each row as its own line merged into the envelope, where the row's keys
// override the envelope's.
void JsonWriter::Item(const Row& row) {
    if (live_) {
        out_ << (items_++ ? ",\n" : "\n") << JsonText(row.record) << std::flush;
        return;
    }
    if (!stream_) {
        document_[list_].push_back(row.record);
        return;
    }
    nlohmann::json line = Envelope();
    line.update(row.record);
    out_ << JsonText(line) << std::endl;
}

void JsonWriter::EndList() {
    if (live_) out_ << (items_ ? "\n]" : "]");
    stream_ = false;
    live_ = false;
}

// Writes only what is still owed: the closing brace of a live document, nothing after a streamed
// list whose lines are already out, or else the whole collected document.
void JsonWriter::End() {
    if (opened_)
        out_ << '}' << std::endl;
    else if (!streamed_)
        out_ << JsonText(document_, shape_.indented ? 2 : -1) << std::endl;
}

}  // namespace peer
