// MqttClient on libmosquitto: every call into it, and only here.
#include "tools/namer/sinks/MqttClient.h"

#include <mosquitto.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace peer {

namespace {

// AnswerWait bounds Connect's wait for the broker's first answer, CloseWait the wait for the final
// `offline` to be acknowledged.
constexpr auto AnswerWait = std::chrono::seconds(10);
constexpr auto CloseWait = std::chrono::seconds(2);
// Passed to mosquitto_reconnect_delay_set with exponential backoff on: 1, 2, 4, 8, 16, then 30
// seconds between attempts.
constexpr unsigned ReconnectFirst = 1, ReconnectMost = 30;  // seconds
constexpr int Qos = 1;

std::string LibraryError(int code) {
    // MOSQ_ERR_ERRNO means the cause is in errno, so strerror gives it; other codes have
    // libmosquitto's own text.
    return code == MOSQ_ERR_ERRNO ? std::strerror(errno)
                                  : mosquitto_strerror(code);
}

}  // namespace

MqttClient::MqttClient(MqttSettings settings) : settings_(std::move(settings)) {
    // Each client initialises the library and its destructor cleans it up, so the calls stay
    // paired per client.
    mosquitto_lib_init();
}

MqttClient::~MqttClient() {
    // A thread still running (Close not called, or Connect timed out) is disconnected and stopped
    // with force before the handle is destroyed.
    if (handle_) {
        if (threadRunning_) {
            mosquitto_disconnect(handle_);
            mosquitto_loop_stop(handle_, true);
        }
        mosquitto_destroy(handle_);
    }
    mosquitto_lib_cleanup();
}

bool MqttClient::Connect(std::string& error) {
    const std::string where =
        settings_.host + ":" + std::to_string(settings_.port);
    // A clean session is asked for, and `this` is the user data that the static callbacks turn
    // back into the client.
    handle_ = mosquitto_new(settings_.clientId.c_str(), true, this);
    if (!handle_) {
        error = "cannot make an MQTT client: " + LibraryError(MOSQ_ERR_ERRNO);
        return false;
    }
    mosquitto_int_option(handle_, MOSQ_OPT_PROTOCOL_VERSION,
                         MQTT_PROTOCOL_V311);
    // A password is sent only together with a user name; without a password file it is null.
    if (settings_.user)
        mosquitto_username_pw_set(
            handle_, settings_.user->c_str(),
            settings_.password ? settings_.password->c_str() : nullptr);
    if (settings_.tls)
        mosquitto_int_option(handle_, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
    // The will is retained and QoS 1, so after an unannounced loss the broker leaves willPayload
    // on willTopic for later subscribers.
    mosquitto_will_set(handle_, settings_.willTopic.c_str(),
                       static_cast<int>(settings_.willPayload.size()),
                       settings_.willPayload.data(), Qos, true);
    mosquitto_reconnect_delay_set(handle_, ReconnectFirst, ReconnectMost, true);
    // The callbacks are set before connecting so that the broker's first answer is not missed.
    mosquitto_connect_callback_set(handle_, &MqttClient::Connected);
    mosquitto_disconnect_callback_set(handle_, &MqttClient::Disconnected);
    mosquitto_publish_callback_set(handle_, &MqttClient::Published);
    // mosquitto_connect opens the network connection in this thread, so an unknown host or refused
    // port fails here; the handle stays and the destructor frees it.
    const int code = mosquitto_connect(handle_, settings_.host.c_str(),
                                       settings_.port, settings_.keepalive);
    if (code != MOSQ_ERR_SUCCESS) {
        error = "cannot reach the MQTT broker at " + where + ": " +
                LibraryError(code);
        return false;
    }
    // From here the library's thread carries the traffic, the keepalive and the reconnects, and
    // runs the callbacks.
    if (mosquitto_loop_start(handle_) != MOSQ_ERR_SUCCESS) {
        error = "cannot start the MQTT client's thread";
        return false;
    }
    threadRunning_ = true;
    std::unique_lock<std::mutex> lock(mutex_);
    // Either Connected or Disconnected records the first answer; after 10 s without one Connect
    // fails with the thread still running, which the destructor later stops.
    if (!changed_.wait_for(lock, AnswerWait,
                           [&] { return firstAnswer_.has_value(); })) {
        error = "the MQTT broker at " + where + " did not answer";
        return false;
    }
    // Zero is accepted; a negative value means Disconnected came before any answer; a positive one
    // is the broker's refusal code, such as the one for a wrong password.
    if (*firstAnswer_ == 0) return true;
    error = "the MQTT broker at " + where + " refused the connection: " +
            (*firstAnswer_ < 0 ? std::string("it closed it")
                               : mosquitto_connack_string(*firstAnswer_));
    return false;
}

bool MqttClient::Publish(const std::string& topic, const std::string& payload,
                         bool retain) {
    {
        // connected_ is read under the lock but the publish runs outside it, so a connection lost
        // in between makes mosquitto_publish itself fail or queue.
        std::lock_guard<std::mutex> lock(mutex_);
        if (!connected_) return false;
    }
    // No message id is asked for, since nothing waits for these messages to be acknowledged.
    return mosquitto_publish(handle_, nullptr, topic.c_str(),
                             static_cast<int>(payload.size()), payload.data(),
                             Qos, retain) == MOSQ_ERR_SUCCESS;
}

void MqttClient::Close(const std::string& topic, const std::string& payload) {
    // Without a running thread (never connected, or Close already done) nothing is sent, so a
    // second Close does nothing.
    if (!handle_ || !threadRunning_) return;
    int id = 0;
    if (mosquitto_publish(handle_, &id, topic.c_str(),
                          static_cast<int>(payload.size()), payload.data(), Qos,
                          true) == MOSQ_ERR_SUCCESS) {
        std::unique_lock<std::mutex> lock(mutex_);
        // The wait ends when Published reports this message's id, when the connection drops, or
        // after 2 s; the disconnect follows in every case.
        changed_.wait_for(lock, CloseWait,
                          [&] { return lastPublished_ == id || !connected_; });
    }
    mosquitto_disconnect(handle_);
    // After a clean disconnect the thread ends by itself, so loop_stop waits for it without force;
    // clearing threadRunning_ keeps the destructor from stopping it again.
    mosquitto_loop_stop(handle_, false);
    threadRunning_ = false;
}

void MqttClient::Connected(mosquitto*, void* self, int code) {
    MqttClient& client = *static_cast<MqttClient*>(self);
    {
        std::lock_guard<std::mutex> lock(client.mutex_);
        // firstAnswer_ is set once, for Connect; connected_ follows every later reconnection.
        if (!client.firstAnswer_) client.firstAnswer_ = code;
        client.connected_ = code == 0;
    }
    client.changed_.notify_all();
    // The handler runs after the lock is released because it publishes, and Publish takes the same
    // non-recursive mutex.
    if (code == 0 && client.onConnected_) client.onConnected_();
}

void MqttClient::Disconnected(mosquitto*, void* self, int) {
    MqttClient& client = *static_cast<MqttClient*>(self);
    {
        std::lock_guard<std::mutex> lock(client.mutex_);
        // A connection closed before any answer gives -1, which Connect reports as closed; later
        // drops only clear connected_.
        if (!client.firstAnswer_) client.firstAnswer_ = -1;
        client.connected_ = false;
    }
    client.changed_.notify_all();
}

void MqttClient::Published(mosquitto*, void* self, int id) {
    MqttClient& client = *static_cast<MqttClient*>(self);
    {
        std::lock_guard<std::mutex> lock(client.mutex_);
        // Only the newest acknowledged id is kept; Close compares it with the id of its own
        // message.
        client.lastPublished_ = id;
    }
    client.changed_.notify_all();
}

}  // namespace peer
