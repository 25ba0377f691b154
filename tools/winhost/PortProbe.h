// PortProbe: what another program gets when it asks for UDP ports that
// the library may hold.  For each port, a fresh UDP socket that allows
// address sharing (SO_REUSEADDR, the most a program can ask for) tries to
// bind the any-address and is closed again.  One line per port on stdout:
//
//   winhost: port PORT bound
//   winhost: port PORT refused (error CODE)     CODE from WSAGetLastError
#ifndef TOOLS_WINHOST_PORTPROBE_H
#define TOOLS_WINHOST_PORTPROBE_H

#include <cstdint>
#include <vector>

// False, with a message on stderr, when the probe itself could not run
// (the socket library did not start or no socket could be created).
bool ProbePorts(const std::vector<uint16_t>& ports);

#endif
