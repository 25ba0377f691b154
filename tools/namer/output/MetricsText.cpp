// MetricsText: the Prometheus text exposition of a presence snapshot.
#include "tools/namer/output/MetricsText.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace peer {

namespace {

using Labels = DeviceLabelList;

// Builds the brace-wrapped label set, e.g. {{"mac","aa"},{"interface","eth0"}} gives
// {mac="aa",interface="eth0"}; a comma goes before every pair but the first, found by the text
// holding more than its "{". Only the values are escaped, never the names.
std::string LabelSet(const Labels& labels) {
    std::string text = "{";
    for (const auto& [name, value] : labels) {
        if (text.size() > 1) text += ",";
        text += name + "=\"" + LabelValueText(value) + "\"";
    }
    return text + "}";
}

// The HELP and TYPE lines of one family; every caller writes them before that family's samples.
void Family(std::string& out, const std::string& name, const char* type,
            const char* help) {
    out += "# HELP " + name + " " + help + "\n";
    out += "# TYPE " + name + " " + type + "\n";
}

void Sample(std::string& out, const std::string& name, const Labels& labels,
            const std::string& value) {
    // With no labels the braces are left out, so a counter prints as "name 5".
    out += name + (labels.empty() ? "" : LabelSet(labels)) + " " + value + "\n";
}

// The labels that tell the rows apart.
Labels RowKey(const DeviceDescription& device) {
    // DeviceLabels starts with mac and interface, so cutting the list to RowKeyLabels keeps
    // exactly those two and drops the rest.
    Labels labels = DeviceLabels(device);
    labels.resize(RowKeyLabels);
    return labels;
}

std::string Seconds(std::chrono::system_clock::time_point when) {
    // Seconds since the epoch with three decimals, e.g. 1.5 s after it gives "1.500".
    const double seconds =
        std::chrono::duration<double>(when.time_since_epoch()).count();
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

// One family with a sample per row: `value` gives the row's.
template <typename Value>
void RowFamily(std::string& out, const PresenceSnapshot& snapshot,
               const std::string& name, const char* help, Value value) {
    // One HELP/TYPE pair, then one sample per row in the snapshot's order, each labelled by mac
    // and interface only.
    Family(out, name, "gauge", help);
    for (const SnapshotRow& row : snapshot.rows)
        Sample(out, name, RowKey(row.device), value(row));
}

}  // namespace

std::string LabelValueText(const std::string& raw) {
    std::string text;
    text.reserve(raw.size());
    // Byte by byte: only backslash, quote and line feed grow, so the reserve covers every
    // unescaped value.
    for (const char c : raw) {
        if (c == '\\')
            text += "\\\\";
        else if (c == '"')
            text += "\\\"";
        else if (c == '\n')
            text += "\\n";
        else
            text += c;
    }
    return text;
}

std::string MetricsText(const PresenceSnapshot& snapshot,
                        const std::string& version) {
    std::string out;
    RowFamily(out, snapshot, "namer_device_up",
              "Whether the device was heard within the age (1: new, booting "
              "or seen; 0: silent).",
              [](const SnapshotRow& row) {
                  // Only Silent gives 0; every other state counts as up.
                  return row.state == LiveState::Silent ? "0" : "1";
              });
    Family(out, "namer_device_info", "gauge",
           "What the device announced: address, interface name, type and "
           "texts 37 to 40.");
    // Unlike the other row families, this one carries all of DeviceLabels, so address, name, type
    // and texts appear once here with the constant value 1.
    for (const SnapshotRow& row : snapshot.rows)
        Sample(out, "namer_device_info", DeviceLabels(row.device), "1");
    RowFamily(out, snapshot, "namer_device_last_heard_timestamp_seconds",
              "When the device was last heard, in seconds since the epoch.",
              [](const SnapshotRow& row) { return Seconds(row.lastHeard); });
    RowFamily(out, snapshot, "namer_device_duplicate_address",
              "Whether another device reports the same address.",
              [](const SnapshotRow& row) { return row.duplicate ? "1" : "0"; });
    // Each counter becomes its own counter-type family with one unlabelled sample.
    const struct {
        const char* name;
        const char* help;
        uint64_t value;
    } counters[] = {{"namer_queries_sent_total", "Discovery queries sent.",
                     snapshot.queriesSent},
                    {"namer_announcements_received_total",
                     "Hellos, answers and boot-up probes read.",
                     snapshot.announcementsHeard},
                    {"namer_announcements_left_out_total",
                     "Hellos of further devices left out of a full table "
                     "(--max-devices).",
                     snapshot.leftOut}};
    for (const auto& counter : counters) {
        Family(out, counter.name, "counter", counter.help);
        Sample(out, counter.name, {}, std::to_string(counter.value));
    }
    Family(out, "namer_build_info", "gauge", "The version of namer serving.");
    // The version goes through LabelSet, so it is escaped like any device text.
    Sample(out, "namer_build_info", {{"version", version}}, "1");
    return out;
}

}  // namespace peer
