// SocketUseGate: lets `close` on the host's thread retire the transport's
// sockets while the receive thread, or a thread that sends, may be using
// them at that very moment.
//
// Closing a descriptor that another thread is still waiting on or about to
// read from is unsafe: the number (or handle) is free at once and may be
// handed out again to a file, a pipe or another socket, which the other
// thread would then read or write.  So every use of the sockets (one
// `receive`: at most one readiness wait and the reads after it; or one
// send) happens while admitted by the gate, and `close` shuts the gate,
// waits until the last admitted use has left, and only then closes the
// sockets; the descriptor numbers stay valid until nobody can use them.  A
// use that finds the gate shut touches no socket and fails the way a closed
// socket fails.
//
// No use blocks for long (the readiness wait lasts at most 10 ms, reads do
// not wait for data, a UDP send does not wait for a peer), so shutting
// waits about one readiness wait at most.  Two atomics, no lock: `send` and
// `receive` still run side by side.
#ifndef WIN32_DLL_SOCKETUSEGATE_H
#define WIN32_DLL_SOCKETUSEGATE_H

#include <atomic>

class SocketUseGate {
public:
    // Created shut: there are no sockets yet.
    SocketUseGate() : usesInside(0), shut(true) {}

    // Admits uses from now on; call it after the sockets were created.
    void Open();

    // Admits no use from now on and returns once every admitted use has
    // left.  Cost: sleeps a millisecond at a time while a use is inside.
    void ShutAndDrain();

    // True when the caller may use the sockets; it must then call Leave.
    bool Enter();
    void Leave();

private:
    SocketUseGate(const SocketUseGate&) = delete;
    SocketUseGate& operator=(const SocketUseGate&) = delete;

    std::atomic<int> usesInside;
    std::atomic<bool> shut;
};

// One use of the sockets for the lifetime of a block.
class SocketUse {
public:
    explicit SocketUse(SocketUseGate& gate_)
        : gate(gate_), admitted(gate_.Enter()) {}
    ~SocketUse() {
        if (admitted) gate.Leave();
    }

    bool Admitted() const { return admitted; }

private:
    SocketUse(const SocketUse&) = delete;
    SocketUse& operator=(const SocketUse&) = delete;

    SocketUseGate& gate;
    const bool admitted;
};

#endif
