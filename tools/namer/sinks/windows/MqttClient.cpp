// MqttClient on Windows: none.  libmosquitto is not built for Windows, so
// this build of namer cannot publish to a broker; `watch --mqtt` says so
// at its start, as for a broker that cannot be reached.
#include "tools/namer/sinks/MqttClient.h"

namespace peer {

MqttClient::MqttClient(MqttSettings settings)
    : settings_(std::move(settings)) {}

MqttClient::~MqttClient() = default;

bool MqttClient::Connect(std::string& error) {
    error = "this build of namer has no MQTT client (Linux only)";
    return false;
}

bool MqttClient::Publish(const std::string&, const std::string&, bool) {
    return false;
}

void MqttClient::Close(const std::string&, const std::string&) {}

}  // namespace peer
