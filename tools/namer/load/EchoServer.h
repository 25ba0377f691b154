// EchoServer: the baseline that `namer load --baseline-port` measures the
// device against: a plain UDP loop that sends every datagram back to its
// sender, unchanged, from the port it arrived on.
#ifndef TOOLS_NAMER_LOAD_ECHOSERVER_H
#define TOOLS_NAMER_LOAD_ECHOSERVER_H

#include <chrono>
#include <cstdint>
#include <iosfwd>

namespace peer {

struct EchoOptions {
    uint32_t bind = 0;  // host order
    uint16_t port = 7007;
    std::chrono::steady_clock::duration duration = std::chrono::seconds(60);
};

// Serves for `duration`, then ends by itself.  Once the socket is bound it
// prints "namer-echo: echoing on A.B.C.D:P" to `out` (flushed, so that a
// script can wait for it); at the end, how many datagrams it echoed.
// Returns the process exit code: 0, or 1 when the socket failed.
//
// Cost per datagram: one recvfrom and one sendto, nothing else; the socket
// wakes at least every 100 ms to check the end time.
int RunEchoServer(const EchoOptions& options, std::ostream& out,
                  std::ostream& err);

}  // namespace peer

#endif
