// orvsim's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sim/engine/SimFaults.h"

constexpr uint16_t SIM_DEFAULT_PORT = 7890;

// An address and port to serve on.
struct sSimEndpoint {
    std::string address;
    uint16_t port = 0;
};

struct sSimOptions {
    std::string profile = "sata";
    std::string statePath;  // empty: nothing is saved
    std::string listenAddress = "127.0.0.1";
    uint16_t listenPort = SIM_DEFAULT_PORT;
    bool pty = false;
    std::optional<sSimEndpoint> snmp;  // the SNMP agent's own UDP port
    std::optional<sSimEndpoint> http;  // the web server's own TCP port
    std::optional<std::string> password;
    sSimFaultOptions faults;
    // --answer-us: one answer time for every request, in place of the profile's.
    std::optional<uint32_t> answerUs;
    bool help = false;
    uint32_t resetMs = 2000;  // how long a reset keeps the controller silent
    // --make-firmware: write an image the profile accepts to firmwareFile and end.
    bool makeFirmware = false;
    std::string firmwareFile;
    std::string firmwareVersion;
    uint64_t firmwarePayload = 256 * 1024;
};

// Reads the arguments after the program name; false with a message on a bad
// option. Options take their value as the next word or after '='.
bool SimParseOptions(int argc, char **argv, sSimOptions &options, std::string &error);
// "ADDR:PORT" with an IPv4 address; false when it is not that.
bool SimParseEndpoint(const std::string &text, sSimEndpoint &endpoint);
// The --help text.
const char *SimUsage();
