// PrivateNetns: the guard that test binaries opening real sockets call
// first in main.  Such tests send broadcasts and bind the library's ports,
// so they must run only in a private network namespace made by
// scripts/netns-run, never in the machine's own one.
//
// The guard refuses (prints one line to stderr and exits with status 1)
// when
//   - this process's network namespace is the one of process 1 (the
//     machine's own namespace), or
//   - the namespace has an interface other than the loopback, so that a
//     datagram could leave the machine, or
//   - either fact cannot be read.
// Where process 1's namespace cannot be read (a container that hides it),
// the second test alone decides.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace netns_guard {

[[noreturn]] inline void Refuse(const std::string& reason) {
    std::fprintf(stderr,
                 "refusing to run: %s; run this test through "
                 "scripts/netns-run\n",
                 reason.c_str());
    std::exit(1);
}

// The names of the interfaces other than "lo" in the calling process's
// network namespace, from the kernel's per-namespace device table (two
// header lines, then one "name: counters" line per interface).
inline std::string NonLoopbackInterfaces(bool& readable) {
    std::ifstream table("/proc/self/net/dev");
    readable = table.good();
    std::string line, others;
    std::getline(table, line);  // the two header lines
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string name;
        std::getline(fields >> std::ws, name, ':');
        if (name != "lo") others += (others.empty() ? "" : " ") + name;
    }
    return others;
}

inline void RequirePrivateNetworkNamespace() {
    struct stat own, first;
    if (stat("/proc/self/ns/net", &own) != 0)
        Refuse("cannot read this process's network namespace");
    if (stat("/proc/1/ns/net", &first) == 0 && own.st_ino == first.st_ino &&
        own.st_dev == first.st_dev)
        Refuse("this is the machine's own network namespace");
    bool readable = false;
    std::string others = NonLoopbackInterfaces(readable);
    if (!readable) Refuse("cannot list the network interfaces");
    if (!others.empty())
        Refuse("the network namespace has outside interfaces (" + others + ")");
}

}  // namespace netns_guard
