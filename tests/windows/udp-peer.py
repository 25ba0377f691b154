#!/usr/bin/env python3
"""udp-peer.py: the Linux side of the Wine library tests' socket checks,
run in the same private network namespace as the library under Wine.

  udp-peer.py long-datagram DEVICE BUFFER
      Sends DEVICE (an IPv4 address; port 1069) two queries that every
      device answers with a hello: first one longer than the library's
      receive buffer of BUFFER bytes whose first BUFFER bytes are that same
      query, whole and consistent, then the query of exactly BUFFER bytes
      alone, each from a socket of its own.  The library must drop the long
      one unanswered (a transport that cut it to the buffer would answer
      it) and answer the other one: it keeps serving after the size error.
  udp-peer.py bind-refused PORT...
      Each port must refuse a UDP socket that asks to share it
      (SO_REUSEADDR and SO_REUSEPORT): a device holds it exclusively.
  udp-peer.py hold PORT SECONDS
      Binds the any-address on PORT without sharing, prints "held" and
      keeps the port until killed or SECONDS pass.
  udp-peer.py tick DEVICE STOP_FILE SECONDS
      Sends DEVICE:1069 an 8-byte datagram that no device answers every
      2 ms until STOP_FILE exists or SECONDS pass, so that a receive
      thread spends its time in its readiness wait.

Exit status 0 when the check holds, 1 with a message when it does not.
"""
import errno
import os
import socket
import sys
import time

NAMER_PORT = 1069
HELLO = 1
QUERY = 2
# A record type that a query does not compare: it only fills the datagram.
FILLER_TYPE = 0xF0


def varint(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        out.append(byte | (0x80 if value else 0))
        if not value:
            return bytes(out)


def query_of_size(total):
    """A query datagram of exactly `total` bytes: magic, version 4, flags 0,
    command 2, status 0, and one filler record as the whole payload."""
    prefix = b"ZYLR\x04\x00" + varint(QUERY) + varint(0)
    for value_length in range(total, 0, -1):
        record = bytes([FILLER_TYPE]) + varint(value_length) + bytes(value_length)
        datagram = prefix + varint(len(record)) + record
        if len(datagram) == total:
            return datagram
    raise ValueError(f"no query of {total} bytes")


def command_of(datagram):
    """The command of a datagram of this protocol, or None."""
    if len(datagram) < 8 or datagram[:5] != b"ZYLR\x04":
        return None
    return datagram[6]  # a one-byte varint for every command below 128


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def long_datagram(device, buffer_size):
    fitting = query_of_size(buffer_size)
    too_long = fitting + bytes(1000)
    senders = []
    for _ in range(2):
        sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        sender.bind(("0.0.0.0", 0))
        senders.append(sender)
    long_sender, fitting_sender = senders
    long_sender.sendto(too_long, (device, NAMER_PORT))
    fitting_sender.sendto(fitting, (device, NAMER_PORT))
    # A query without a name is answered after up to 1 s.
    fitting_sender.settimeout(10)
    try:
        answer = fitting_sender.recv(65536)
    except socket.timeout:
        fail(f"no answer to the query of {buffer_size} bytes sent after the one of {len(too_long)} bytes")
    if command_of(answer) != HELLO:
        fail(f"the query of {buffer_size} bytes got something else than a hello: {answer[:16].hex()}")
    # The device reads datagrams in order: an answer to the long query
    # would have been scheduled before the one that came, and is due
    # within 1 s of it.
    long_sender.settimeout(2)
    try:
        answer = long_sender.recv(65536)
        fail(f"the datagram of {len(too_long)} bytes was answered ({len(answer)} bytes): it was read cut short")
    except socket.timeout:
        pass
    print(f"datagram of {len(too_long)} bytes dropped; the one of {buffer_size} bytes answered")


def bind_refused(ports):
    for port in ports:
        probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEPORT, 1)
        try:
            probe.bind(("0.0.0.0", port))
            fail(f"a sharing socket on Linux bound port {port} beside the device")
        except OSError as error:
            if error.errno != errno.EADDRINUSE:
                raise
        finally:
            probe.close()
    print("ports " + " ".join(map(str, ports)) + " refused a sharing socket on Linux")


def hold(port, seconds):
    holder = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    holder.bind(("0.0.0.0", port))
    print("held", flush=True)
    time.sleep(seconds)


def tick(device, stop_file, seconds):
    sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    deadline = time.monotonic() + seconds
    sent = 0
    while time.monotonic() < deadline and not os.path.exists(stop_file):
        sender.sendto(b"notnamer", (device, NAMER_PORT))
        sent += 1
        time.sleep(0.002)
    print(f"{sent} datagrams sent")


def main(argv):
    if len(argv) == 3 and argv[0] == "long-datagram":
        long_datagram(argv[1], int(argv[2]))
    elif len(argv) >= 2 and argv[0] == "bind-refused":
        bind_refused([int(port) for port in argv[1:]])
    elif len(argv) == 3 and argv[0] == "hold":
        hold(int(argv[1]), float(argv[2]))
    elif len(argv) == 4 and argv[0] == "tick":
        tick(argv[1], argv[2], float(argv[3]))
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(2)


if __name__ == "__main__":
    main(sys.argv[1:])
