// orvsim's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sim/SimFaults.h"

constexpr uint16_t SIM_DEFAULT_PORT = 7890;

struct sSimOptions {
    std::string profile = "sata";
    std::string statePath;  // empty: nothing is saved
    std::string listenAddress = "127.0.0.1";
    uint16_t listenPort = SIM_DEFAULT_PORT;
    bool pty = false;
    std::optional<std::string> password;
    sSimFaultOptions faults;
    bool help = false;
};

// Reads the arguments after the program name; false with a message on a bad
// option. Options take their value as the next word or after '='.
bool SimParseOptions(int argc, char **argv, sSimOptions &options, std::string &error);
// The --help text.
const char *SimUsage();
