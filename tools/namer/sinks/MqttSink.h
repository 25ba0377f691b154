// MqttSink: the presence events of `namer watch` as MQTT messages.
//
// Topics are built from the site name and the device's MAC only (twelve
// lowercase hex digits without separators), never from what a device
// says, so that no device text can reach another topic:
//
//   namer/SITE/status               online / offline (retained; the
//                                   offline is the connection's last will)
//   namer/SITE/device/MAC/state     the device record (retained)
//   namer/SITE/device/MAC/event     each presence event (not retained)
//
// A state or event payload is the object `namer watch --json` prints for
// the event (version, command, the device record, event, time) with
// "presence" ("home" or "not_home") and "site" added.  With a discovery
// prefix, each device also gets retained Home Assistant discovery configs:
// a device_tracker and sensors for the address and the texts 37 to 40,
// under PREFIX/device_tracker/namer_MAC/config and
// PREFIX/sensor/namer_MAC_FIELD/config.
//
// A change gives one event message and, when the record or the presence
// changed, one state message; the configs go out once, when the device is
// first heard.  A device gone from every interface gets empty retained
// messages on its state and config topics, which removes them from the
// broker (and from Home Assistant).  A device heard on several interfaces
// is home while any of them hears it.
//
// Connected() publishes `online` and everything retained again, for a
// broker that restarted without keeping it.  Events and Connected() may
// come from different threads.
#ifndef TOOLS_NAMER_SINKS_MQTTSINK_H
#define TOOLS_NAMER_SINKS_MQTTSINK_H

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/namer/peer/LiveTable.h"
#include "tools/namer/sinks/MqttClient.h"

namespace peer {

constexpr const char* DefaultDiscoveryPrefix = "homeassistant";
constexpr const char* OnlinePayload = "online";
constexpr const char* OfflinePayload = "offline";

struct MqttSinkOptions {
    std::string site;
    std::optional<std::string> discoveryPrefix;  // none: no discovery configs
};

// Why `name` cannot be a site name (1 to 64 of A-Z a-z 0-9 - _ .), or
// nothing.
std::optional<std::string> SiteNameProblem(const std::string& name);
// The same for a discovery prefix: such names joined by single slashes.
std::optional<std::string> DiscoveryPrefixProblem(const std::string& prefix);

// namer/SITE/status.
std::string MqttStatusTopic(const std::string& site);

class MqttSink {
public:
    // Options checked by the two functions above.
    MqttSink(MqttPublisher& broker, MqttSinkOptions options);

    void Event(const PresenceEvent& event);
    void Connected();

    std::string StatusTopic() const;
    std::string StateTopic(uint64_t mac) const;
    std::string EventTopic(uint64_t mac) const;

private:
    struct Device {
        std::map<unsigned, bool> present;  // per interface index
        DeviceDescription last;            // as last heard anywhere
        std::string stateKey;              // what the state says, timeless
        std::string state;                 // the retained state payload
        std::vector<std::pair<std::string, std::string>> configs;
    };

    std::string DeviceTopic(uint64_t mac, const char* leaf) const;
    std::vector<std::pair<std::string, std::string>> DiscoveryConfigs(
        uint64_t mac) const;

    MqttPublisher& broker_;
    MqttSinkOptions options_;
    std::mutex mutex_;
    std::map<uint64_t, Device> devices_;
};

}  // namespace peer

#endif
