// MqttAgent: the options, the connection and the run.
#include "tools/namer/sinks/MqttAgent.h"

#include <unistd.h>

#include "tools/namer/cli/CommonOptions.h"
#include "tools/namer/cli/ExitStatus.h"
#include "tools/namer/peer/PasswordFile.h"

namespace peer {

// Each option other than --mqtt is tied to it with needs(url), so CLI11 rejects any of them given
// without --mqtt; the keepalive is also limited to 5 to 3600 seconds.
void MqttAgent::Define(CLI::App& sub) {
    CLI::Option* url = sub.add_option(
        "--mqtt", url_,
        "Also publish the devices to this MQTT broker: mqtt://HOST[:PORT] or "
        "mqtts://HOST[:PORT] (TLS, the system's CA certificates); runs until "
        "SIGTERM or Ctrl-C");
    sub.add_option("--site", site_,
                   "With --mqtt: the site's name in every topic "
                   "(namer/SITE/...; A-Z a-z 0-9 - _ .)")
        ->needs(url);
    sub.add_option("--mqtt-user", user_, "With --mqtt: the broker's user name")
        ->needs(url);
    sub.add_option("--mqtt-password-file", passwordFile_,
                   "With --mqtt-user: the file whose first line is the "
                   "broker's password (- for stdin)")
        ->needs(url);
    sub.add_option("--mqtt-keepalive", keepalive_,
                   "With --mqtt: seconds between keepalives; the broker "
                   "publishes `offline` 1.5 keepalives after the agent "
                   "vanished (default 30)")
        ->check(CLI::Range(5, 3600))
        ->needs(url);
    // The option object is kept so that Convert can see whether --ha-discovery appeared at all;
    // expected(0, 1) lets it stand bare, which leaves discoveryPrefix_ empty.
    discovery_ =
        sub.add_option("--ha-discovery", discoveryPrefix_,
                       "With --mqtt: Home Assistant discovery configs under "
                       "this prefix (default homeassistant)")
            ->expected(0, 1)
            ->needs(url);
}

void MqttAgent::Convert(std::istream& in) {
    // Without --mqtt nothing is checked or read, so the other fields keep their defaults and are
    // never used.
    if (!Wanted()) return;
    std::string error;
    if (!ParseMqttUrl(url_, settings_, error))
        throw UsageError("--mqtt: " + error);
    if (site_.empty()) throw UsageError("--mqtt needs --site NAME");
    if (std::optional<std::string> problem = SiteNameProblem(site_))
        throw UsageError("--site " + site_ + ": " + *problem);
    // needs(url) ties the password file only to --mqtt, so its need for a user name is checked
    // here.
    if (!passwordFile_.empty() && user_.empty())
        throw UsageError("--mqtt-password-file needs --mqtt-user");
    if (!user_.empty()) settings_.user = user_;
    if (!passwordFile_.empty()) {
        std::string password;
        if (!ReadPasswordFile(passwordFile_, in, password, error))
            throw UsageError("--mqtt-password-file: " + error);
        settings_.password = password;
    }
    // count() is nonzero whenever the flag was given, with or without a value; a bare
    // `--ha-discovery` gives the empty string, which becomes DefaultDiscoveryPrefix, so the
    // configs go under homeassistant/device_tracker/... and homeassistant/sensor/....
    if (discovery_->count()) {
        const std::string prefix = discoveryPrefix_.empty()
                                       ? DefaultDiscoveryPrefix
                                       : discoveryPrefix_;
        if (std::optional<std::string> problem = DiscoveryPrefixProblem(prefix))
            throw UsageError("--ha-discovery " + prefix + ": " + *problem);
        sinkOptions_.discoveryPrefix = prefix;
    }
    sinkOptions_.site = site_;
    settings_.keepalive = keepalive_;
    // This is the same topic MqttSink::StatusTopic builds for the site, so the broker's last will
    // `offline` replaces the `online` that the sink publishes there.
    settings_.willTopic = MqttStatusTopic(site_);
    settings_.willPayload = OfflinePayload;
    // For site "lab" in process 4242 the id is "namer-lab-4242", so two agent processes for one
    // site connect with different ids.
    settings_.clientId = "namer-" + site_ + "-" + std::to_string(getpid());
}

bool MqttAgent::Start(const Notes& notes) {
    // The sink is made and the handler is set before Connect, because the first accepted
    // connection already runs the handler on the client's thread, and that handler dereferences
    // sink_.
    client_ = std::make_unique<MqttClient>(settings_);
    sink_ = std::make_unique<MqttSink>(*client_, sinkOptions_);
    client_->OnConnected([this] { sink_->Connected(); });
    std::string error;
    if (!client_->Connect(error)) {
        Note(notes, error);
        return false;
    }
    // signals_ exists only after a successful Start; Follow dereferences it, so Follow must not
    // run when Start returned false.
    signals_ = std::make_unique<StopSignals>(
        "namer: stopping: publishing offline\n",
        "namer: stopped at once; the broker publishes offline itself\n");
    return true;
}

int MqttAgent::Follow(DatagramChannel& channel, PresenceRequest request,
                      const PresenceHandler& event, const Notes& notes,
                      const PresenceStepped& stepped) {
    // FollowPresence watches this flag, so a caught SIGTERM or Ctrl-C ends the loop; `request` is
    // a copy, so the caller's request is unchanged.
    request.stop = &signals_->Flag();
    return FollowPresence(
        channel, request,
        [&](const PresenceEvent& change) {
            // The caller's handler sees each change before the sink publishes it.
            event(change);
            sink_->Event(change);
        },
        notes, stepped);
}

int MqttAgent::Stop() {
    // The status topic gets a retained `offline` before the disconnect; the exit status is success
    // whether or not the broker took it.
    client_->Close(sink_->StatusTopic(), OfflinePayload);
    signals_.reset();
    return ExitSuccess;
}

}  // namespace peer
