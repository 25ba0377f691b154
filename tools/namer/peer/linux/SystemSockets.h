// SystemSockets: the system's socket declarations (sockaddr_in, htonl),
// for the headers of peer/ that name them; each platform has its own.
#pragma once

#include <netinet/in.h>
