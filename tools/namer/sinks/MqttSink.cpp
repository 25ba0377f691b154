// MqttSink: topics, payloads and the retained state per device.
#include "tools/namer/sinks/MqttSink.h"

#include <algorithm>
#include <chrono>

#include <nlohmann/json.hpp>

#include "tools/namer/output/DeviceRecord.h"
#include "tools/namer/output/OutputFormat.h"
#include "tools/namer/peer/AddressText.h"

namespace peer {

namespace {

constexpr size_t MaxSiteName = 64;
constexpr const char* TopicRoot = "namer";
constexpr const char* HomePayload = "home";
constexpr const char* NotHomePayload = "not_home";

// The sensors of a device: a field of the state payload each.
struct SensorField {
    const char* key;   // in the payload and in the unique id
    const char* name;  // the entity's name in Home Assistant
};
// Each key must be a field of the state payload, since the sensor's value template reads
// value_json.KEY; the key also ends the unique id and the config topic.
constexpr SensorField Sensors[] = {{"address", "Address"},
                                   {"text37", "Text 37"},
                                   {"text38", "Text 38"},
                                   {"text39", "Text 39"},
                                   {"text40", "Text 40"}};

bool SiteCharacter(char c) {
    // Only ASCII letters, digits and - _ . pass, so a site name can bring no '/', '+' or '#' into
    // a topic.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
}

// "0277000001ff": the MAC in a topic.
std::string TopicMac(uint64_t mac) {
    // This relies on FormatMac separating the bytes with colons; removing them leaves twelve hex
    // digits.
    std::string text = FormatMac(mac);
    text.erase(std::remove(text.begin(), text.end(), ':'), text.end());
    return text;
}

// Wall-clock seconds since the Unix epoch, with the fraction kept, for the event payload's "time".
double UnixSeconds() {
    return std::chrono::duration<double>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::optional<std::string> SiteNameProblem(const std::string& name) {
    if (name.empty() || name.size() > MaxSiteName ||
        !std::all_of(name.begin(), name.end(), SiteCharacter))
        return "a site name is 1 to " + std::to_string(MaxSiteName) +
               " of the letters A-Z a-z, the digits and - _ . (it becomes "
               "part of every topic)";
    return std::nullopt;
}

std::optional<std::string> DiscoveryPrefixProblem(const std::string& prefix) {
    // Each segment between slashes must itself pass as a site name, so "ha/disc" is accepted while
    // "ha//x", "/ha" and "ha/" fail on their empty segment; in the last segment slash is npos and
    // substr stops at the end.
    size_t start = 0;
    for (;;) {
        const size_t slash = prefix.find('/', start);
        if (SiteNameProblem(prefix.substr(start, slash - start)))
            return "a discovery prefix is names of A-Z a-z 0-9 - _ . joined "
                   "by single slashes, such as homeassistant";
        if (slash == std::string::npos) return std::nullopt;
        start = slash + 1;
    }
}

MqttSink::MqttSink(MqttPublisher& broker, MqttSinkOptions options)
    : broker_(broker), options_(std::move(options)) {}

std::string MqttStatusTopic(const std::string& site) {
    return std::string(TopicRoot) + "/" + site + "/status";
}

std::string MqttSink::StatusTopic() const {
    return MqttStatusTopic(options_.site);
}

std::string MqttSink::DeviceTopic(uint64_t mac, const char* leaf) const {
    return std::string(TopicRoot) + "/" + options_.site + "/device/" +
           TopicMac(mac) + "/" + leaf;
}

std::string MqttSink::StateTopic(uint64_t mac) const {
    return DeviceTopic(mac, "state");
}

std::string MqttSink::EventTopic(uint64_t mac) const {
    return DeviceTopic(mac, "event");
}

std::vector<std::pair<std::string, std::string>> MqttSink::DiscoveryConfigs(
    uint64_t mac) const {
    std::vector<std::pair<std::string, std::string>> configs;
    // Without a prefix the list stays empty, so Event publishes no configs and asks again at the
    // device's next event.
    if (!options_.discoveryPrefix) return configs;
    const std::string id = "namer_" + TopicMac(mac);
    // All six entities of a device carry the same identifiers and MAC connection, so Home
    // Assistant groups them as one device.
    const nlohmann::json device = {
        {"identifiers", {id}},
        {"connections", nlohmann::json::array(
                            {nlohmann::json::array({"mac", FormatMac(mac)})})},
        {"name", "Device " + FormatMac(mac)}};
    // Every entity reads its value and its attributes from the device's state topic and is
    // unavailable while the site's status topic says `offline`.
    const nlohmann::json common = {{"state_topic", StateTopic(mac)},
                                   {"json_attributes_topic", StateTopic(mac)},
                                   {"availability_topic", StatusTopic()},
                                   {"payload_available", OnlinePayload},
                                   {"payload_not_available", OfflinePayload},
                                   {"device", device}};
    const std::string& prefix = *options_.discoveryPrefix;
    nlohmann::json tracker = common;
    tracker["name"] = "Presence";
    tracker["unique_id"] = id;
    tracker["value_template"] = "{{ value_json.presence }}";
    tracker["payload_home"] = HomePayload;
    tracker["payload_not_home"] = NotHomePayload;
    tracker["source_type"] = "router";
    // The tracker and the five sensors make six retained configs per device, e.g.
    // PREFIX/device_tracker/namer_0277000001ff/config and
    // PREFIX/sensor/namer_0277000001ff_address/config.
    configs.emplace_back(prefix + "/device_tracker/" + id + "/config",
                         JsonText(tracker));
    for (const SensorField& field : Sensors) {
        nlohmann::json sensor = common;
        sensor["name"] = field.name;
        sensor["unique_id"] = id + "_" + field.key;
        sensor["value_template"] =
            std::string("{{ value_json.") + field.key + " }}";
        configs.emplace_back(prefix + "/sensor/" +
                                 sensor["unique_id"].get<std::string>() +
                                 "/config",
                             JsonText(sensor));
    }
    return configs;
}

void MqttSink::Event(const PresenceEvent& event) {
    const DeviceDescription& described = event.row.device;
    const uint64_t mac = described.mac;
    // The lock orders Event against Connected, which runs on the client's thread and reads the
    // same device map.
    std::lock_guard<std::mutex> lock(mutex_);
    // operator[] makes an empty entry the first time a MAC is heard; a Gone for an unknown MAC is
    // erased again below.
    Device& device = devices_[mac];
    switch (event.change) {
    case PresenceChange::New:
    case PresenceChange::Changed:
    case PresenceChange::Back:
        // New, Changed and Back mark this interface present and replace the record; Silent keeps
        // the record and marks only this interface absent; Gone forgets the interface.
        device.present[described.heardOnIndex] = true;
        device.last = described;
        break;
    case PresenceChange::Silent:
        device.present[described.heardOnIndex] = false;
        break;
    case PresenceChange::Gone:
        device.present.erase(described.heardOnIndex);
        break;
    }
    const bool home =
        std::any_of(device.present.begin(), device.present.end(),
                    [](const std::pair<const unsigned, bool>& interface) {
                        return interface.second;
                    });
    nlohmann::json payload = JsonDocument("watch");
    payload.update(DeviceToJson(device.last));
    payload["site"] = options_.site;
    payload["presence"] = home ? HomePayload : NotHomePayload;
    // The key is taken before the event word and the time are added, so a new retained state goes
    // out only when the record, presence or site changed.
    const std::string stateKey = JsonText(payload);
    payload["event"] = PresenceChangeWord(event.change);
    payload["time"] = UnixSeconds();
    const std::string text = JsonText(payload);
    // The event is published at every change, not retained, and its result is ignored: an event
    // the broker could not take is lost.
    broker_.Publish(EventTopic(mac), text, false);
    // No interface left: empty retained messages delete the state and configs on the broker, and
    // forgetting the device means a later sighting publishes its configs again.
    if (device.present.empty()) {
        broker_.Publish(StateTopic(mac), "", true);
        for (const auto& config : device.configs)
            broker_.Publish(config.first, "", true);
        devices_.erase(mac);
        return;
    }
    // A Changed event that repeats the previous record and presence gives the same key, so only
    // the event message goes out; the stored state keeps its earlier event and time.
    if (stateKey != device.stateKey) {
        device.stateKey = stateKey;
        device.state = text;
        broker_.Publish(StateTopic(mac), text, true);
    }
    // Configs are built and published once per device entry; with no prefix this stays empty and
    // nothing is sent.
    if (device.configs.empty()) {
        device.configs = DiscoveryConfigs(mac);
        for (const auto& config : device.configs)
            broker_.Publish(config.first, config.second, true);
    }
}

// A message the broker could not take was not kept: this publishes the
// state as it now is.
void MqttSink::Connected() {
    // `online` goes first, then for each known device its last retained state and its configs;
    // Publish's results are ignored, as the next accepted connection runs this again.
    std::lock_guard<std::mutex> lock(mutex_);
    broker_.Publish(StatusTopic(), OnlinePayload, true);
    for (const auto& entry : devices_) {
        broker_.Publish(StateTopic(entry.first), entry.second.state, true);
        for (const auto& config : entry.second.configs)
            broker_.Publish(config.first, config.second, true);
    }
}

}  // namespace peer
