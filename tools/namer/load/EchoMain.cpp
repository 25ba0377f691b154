// namer-echo: the baseline UDP echo server of `namer load`.
//
//   namer-echo [--bind ADDR] [--port P] [--duration S]
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "tools/namer/load/EchoServer.h"
#include "tools/namer/peer/AddressText.h"

int main(int argc, char** argv) {
    CLI::App app{
        "namer-echo: send every UDP datagram back to its sender, for a limited "
        "time"};
    app.name("namer-echo");
    std::string bind = "0.0.0.0";
    int port = 7007;
    double duration = 60;
    app.add_option("--bind", bind, "Local address (default 0.0.0.0)")
        ->check(CLI::Validator(
            [](std::string& text) {
                // The validator accepts by returning an empty string and rejects by returning the
                // message. Only text that ParseIpv4 takes gets through, so the dereference of its
                // result further down needs no check.
                return peer::ParseIpv4(text)
                           ? std::string()
                           : text + " is not a dotted IPv4 address";
            },
            "IPV4"));
    app.add_option("--port", port, "Local port (default 7007)")
        ->check(CLI::Range(1, 65535));
    app.add_option("--duration", duration,
                   "Seconds to serve before ending (default 60)")
        ->check(CLI::Range(0.001, 3600.0));
    // CLI11_PARSE returns from main on --help or on a parse or check error, so the code below sees
    // only values inside the ranges given above.
    CLI11_PARSE(app, argc, argv);

    peer::EchoOptions options;
    // The --bind check already accepted this text, so the optional holds a value.
    options.bind = *peer::ParseIpv4(bind);
    options.port = static_cast<uint16_t>(port);
    // Converts seconds given as a double, such as 0.5, to steady_clock ticks; duration_cast
    // truncates toward zero.
    options.duration =
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(duration));
    return peer::RunEchoServer(options, std::cout, std::cerr);
}
