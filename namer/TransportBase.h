// TransportBase: the core's whole view of the datagram transport.
//
// Four operations, in this slot order, and nothing else: the core opens the
// transport once in Start, closes it once when it stops, receives on the
// receive thread and sends (under its send lock) from both of its threads.
// Addresses and ports are host order on both sides of this interface; only
// an implementation converts to and from network order.
#ifndef NAMER_TRANSPORTBASE_H
#define NAMER_TRANSPORTBASE_H

#include <stdint.h>

class TransportBase {
public:
    // True when every socket in use was created, configured and bound.
    virtual bool open() = 0;
    // Closes every socket; a receive in progress then returns 0.  Always true.
    virtual bool close() = 0;
    // Sends one datagram; false on a socket error.
    virtual bool send(const uint8_t* data, uint32_t length, uint32_t address,
                      uint16_t port) = 0;
    // Waits briefly for one datagram of at most `size` bytes.  Returns its
    // length and stores the sender, or returns 0 when nothing was read (a
    // quiet period, a failure, an empty or an oversized datagram).
    virtual uint32_t receive(uint8_t* buffer, uint32_t size, uint32_t& address,
                             uint16_t& port) = 0;

protected:
    ~TransportBase() {}
};

#endif
