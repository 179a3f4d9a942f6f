// The options every program of the project answers the same way: --help, -h
// and --version, each only as the sole argument.
#pragma once

#include <string>

// When the arguments are exactly one of those words, prints the usage text (or
// "<program> <version>") on standard output and returns true; the caller then
// exits with status 0. Any other argument list returns false, untouched.
bool OrvStandardOption(int argc, char **argv, const char *program, const std::string &usage);

// The usage text of orvcli and of the programs that run it (orvcli-demo), with
// their own name, and extra lines at the end.
std::string OrvCliUsage(const std::string &program, const std::string &extra = "");
