// MqttClient: a connection to an MQTT broker (libmosquitto), and the small
// interface the sink publishes through, so that the sink is tested without
// a broker.
//
// The connection runs on libmosquitto's own thread: it answers the broker's
// keepalive, and after a lost connection reconnects by itself with a
// backoff of 1 s doubling up to 30 s.  Each time the broker accepts it
// (the first time too) the connected handler runs, on that thread, so that
// what is retained is published again (a restarted broker may have lost
// it).  The last will is set at connect: the broker publishes it when the
// agent disappears without a word.
#ifndef TOOLS_NAMER_SINKS_MQTTCLIENT_H
#define TOOLS_NAMER_SINKS_MQTTCLIENT_H

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

struct mosquitto;

namespace peer {

// What the sink needs of a broker.
class MqttPublisher {
public:
    virtual ~MqttPublisher() = default;
    // Sends one message (QoS 1).  False when it cannot go now (the broker
    // is away); the connected handler then publishes the retained state.
    virtual bool Publish(const std::string& topic, const std::string& payload,
                         bool retain) = 0;
};

// Where and how to connect.
struct MqttSettings {
    std::string host;
    int port = 1883;
    bool tls = false;  // mqtts://: verified against the system's CA store
    std::optional<std::string> user;
    std::optional<std::string> password;
    std::string clientId;
    int keepalive = 30;  // seconds; the broker gives up after 1.5 of them
    std::string willTopic;
    std::string willPayload;  // retained
};

// "mqtt://host[:port]" (1883) or "mqtts://host[:port]" (8883) into
// `settings`; false with `error` set for anything else.
bool ParseMqttUrl(const std::string& url, MqttSettings& settings,
                  std::string& error);

class MqttClient : public MqttPublisher {
public:
    explicit MqttClient(MqttSettings settings);
    ~MqttClient() override;
    MqttClient(const MqttClient&) = delete;
    MqttClient& operator=(const MqttClient&) = delete;

    // Runs `handler` at every accepted connection, on the client's thread.
    // Set before Connect.
    void OnConnected(std::function<void()> handler) {
        onConnected_ = std::move(handler);
    }
    // Connects and waits for the broker's answer (at most 10 s).  False
    // with `error` set (one line) when the broker cannot be reached or
    // refuses (a wrong password).  From then on the client reconnects by
    // itself.
    bool Connect(std::string& error);
    bool Publish(const std::string& topic, const std::string& payload,
                 bool retain) override;
    // Publishes the retained `payload` on `topic`, waits (at most 2 s) for
    // the broker to take it, and disconnects cleanly (no last will).
    void Close(const std::string& topic, const std::string& payload);

private:
    static void Connected(mosquitto*, void* self, int code);
    static void Disconnected(mosquitto*, void* self, int code);
    static void Published(mosquitto*, void* self, int id);

    MqttSettings settings_;
    mosquitto* handle_ = nullptr;
    std::function<void()> onConnected_;
    bool threadRunning_ = false;

    std::mutex mutex_;
    std::condition_variable changed_;
    bool connected_ = false;
    std::optional<int> firstAnswer_;  // the broker's code to the first connect
    int lastPublished_ = 0;           // id of the last message taken
};

}  // namespace peer

#endif
