// DaemonOptions: everything the daemon was told, from its flags and its
// configuration file, checked and in final form.
#ifndef NAMERD_DAEMONOPTIONS_H
#define NAMERD_DAEMONOPTIONS_H

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace namerd {

// The longest device texts that fit their fields (the field size less the
// terminator).
constexpr size_t Text37Max = 15;
constexpr size_t Text38Max = 15;
constexpr size_t Text39Max = 31;
constexpr size_t Text40Max = 63;

// Service names are limited so that the service list stays a small part of
// a hello datagram.
constexpr size_t ServiceNameMax = 63;

struct ServiceEntry {
    std::string name;
    uint16_t port = 0;
};

struct DaemonOptions {
    // Interface names in the order given; empty means every up IPv4
    // interface other than the loopback.
    std::vector<std::string> interfaces;
    // Empty means the address of the first up, non-loopback interface.
    std::optional<uint64_t> mac;
    uint8_t deviceType = 0;
    uint8_t deviceSubtype = 0;
    std::string text37 = "namerd";
    std::string text38 = NAMERD_VERSION;
    // Empty means this machine's host name, cut to Text39Max.
    std::optional<std::string> text39;
    std::string text40 = "Linux reference host";
    std::vector<ServiceEntry> services;
    // Absolute paths; empty means not configured.
    std::string usersFile;
    std::string settingsHook;
    std::string hostHook;
    std::chrono::milliseconds hookTimeout{10000};
    bool verbose = false;
};

}  // namespace namerd

#endif
