// orvproxy's command line: the controller, and the local addresses and ports
// of the services to serve.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct sProxyEndpoint {
    std::string address = "127.0.0.1";
    uint16_t port = 0;
};

struct sProxyOptions {
    std::string ctrl;  // a controller number from 1, or ADDR[:PORT]
    std::optional<sProxyEndpoint> snmp;
    std::optional<sProxyEndpoint> http;
    bool help = false;
    bool version = false;
};

// Reads the options; false with the message (without the program's name)
// for wrong usage.
bool ProxyParseOptions(int argc, char **argv, sProxyOptions &options, std::string &error);

// A decimal port 0..65535.
bool ProxyParsePort(const std::string &text, uint16_t &port);
// [ADDR:]PORT with an IPv4 address; the address stays as it was without one.
bool ProxyParseEndpoint(const std::string &text, sProxyEndpoint &endpoint);
