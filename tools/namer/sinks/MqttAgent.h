// MqttAgent: `namer watch --mqtt URL`: the watch feed also published to an
// MQTT broker (MqttSink.h says what goes where), as a long-running agent.
//
// A broker that cannot be reached, or that refuses the credentials, at the
// start is one line on stderr and exit status 1; later the client
// reconnects by itself.  SIGTERM or Ctrl-C publishes `offline`, disconnects
// cleanly and ends with status 0.  The agent only listens and queries: it
// never sends a device a settings command.
#ifndef TOOLS_NAMER_SINKS_MQTTAGENT_H
#define TOOLS_NAMER_SINKS_MQTTAGENT_H

#include <iosfwd>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "tools/namer/cli/StopSignals.h"
#include "tools/namer/peer/Presence.h"
#include "tools/namer/sinks/MqttClient.h"
#include "tools/namer/sinks/MqttSink.h"

namespace peer {

class MqttAgent {
public:
    // Adds --mqtt and the options that go with it to `watch`.
    void Define(CLI::App& sub);
    // Checks them and reads the password file (`in` for "-"); throws
    // UsageError.
    void Convert(std::istream& in);
    bool Wanted() const { return !url_.empty(); }

    // Connects and starts catching the stop signals; false, told to
    // `notes` in one line, when the broker cannot be had.
    bool Start(const Notes& notes);
    // FollowPresence with every event also published, until the request's
    // end or a stop signal.
    int Follow(DatagramChannel& channel, PresenceRequest request,
               const PresenceHandler& event, const Notes& notes,
               const PresenceStepped& stepped);
    // Publishes `offline` and disconnects; the exit status.
    int Stop();

private:
    std::string url_;
    std::string user_;
    std::string passwordFile_;
    std::string site_;
    std::string discoveryPrefix_;
    int keepalive_ = 30;
    CLI::Option* discovery_ = nullptr;

    MqttSettings settings_;
    MqttSinkOptions sinkOptions_;
    std::unique_ptr<MqttClient> client_;
    std::unique_ptr<MqttSink> sink_;
    std::unique_ptr<StopSignals> signals_;
};

}  // namespace peer

#endif
