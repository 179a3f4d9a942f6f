/*
 * Turns orvsim's arguments into an sSimOptions, using CLI11 for the splitting and the simulator's
 * own rules for each value. Plain flags and the single positional FILE are bound to fields
 * directly. Every option that takes a value goes through a setter from one table: the setter
 * checks the text and stores it, and a refusal is turned into orvsim's own error message. After
 * parsing, stray words and the pairing of FILE with --make-firmware are checked. SimParseEndpoint
 * reads the ADDR:PORT form for --listen, --snmp and --http.
 */
#include "sim/SimOptions.h"

#include <arpa/inet.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <vector>

#include "sim/model/SimAnswerTimes.h"
#include "sim/store/SimProfileReader.h"

const char *SimUsage()
{
    return "Usage: orvsim [--profile NAME|FILE] [--state FILE] [--listen ADDR:PORT] [--pty]\n"
           "              [--snmp ADDR:PORT] [--http ADDR:PORT] [--password TEXT] [--reset-time MS]\n"
           "              [--answer-us N] [fault options]\n"
           "       orvsim --make-firmware [--profile NAME|FILE] --version TEXT [--size BYTES] FILE\n"
           "\n"
           "A simulated Orvan RAID controller answering the controller's message protocol\n"
           "on a UDP port. Once ready it prints \"listening on ADDR:PORT\" and serves until\n"
           "SIGINT or SIGTERM.\n"
           "\n"
           "Options:\n"
           "  --profile NAME|FILE  controller profile: a name from the profiles folder (sata,\n"
           "                       sas, old, ext7105, sata-newmon) or an INI file (default:\n"
           "                       sata); the folder is ../share/orvcli/profiles beside the\n"
           "                       program, or the one ORVSIM_PROFILES names\n"
           "  --state FILE         load the state from FILE at start (the profile when FILE\n"
           "                       does not exist yet) and save it there after every change\n"
           "  --listen ADDR:PORT   UDP address to answer on (default: 127.0.0.1:7890);\n"
           "                       port 0 takes a free port, printed in the ready line\n"
           "  --pty                serial line through a pseudo-terminal too; prints \"pty PATH\"\n"
           "  --snmp ADDR:PORT     the controller's SNMP agent on its own UDP port too; prints\n"
           "                       \"snmp on ADDR:PORT\" (port 0 takes a free port)\n"
           "  --http ADDR:PORT     the controller's web server on its own TCP port too; prints\n"
           "                       \"http on ADDR:PORT\" (port 0 takes a free port)\n"
           "  --password TEXT      set the controller password (at most 15 letters and digits)\n"
           "  --reset-time MS      how long a controller reset keeps it silent (default 2000)\n"
           "  --answer-us N        answer every request N microseconds after it arrived, in\n"
           "                       place of the profile's answer times (0: at once)\n"
           "  -h, --help           show this text\n"
           "  --version            show the version (given alone)\n"
           "\n"
           "Firmware images (see sim/CONTROLLER_CONTRACT.md for their form):\n"
           "  --make-firmware FILE write to FILE an image that the profile's controller\n"
           "                       accepts, with --version TEXT (at most 16 characters) as\n"
           "                       its version, and --size BYTES of payload (default 262144)\n"
           "\n"
           "Fault options (requests are counted from 1; N = 1 means every request):\n"
           "  --drop N             lose the reply to every N-th request (it is still executed)\n"
           "  --delay MS           hold every reply back MS milliseconds\n"
           "  --duplicate N        send the reply to every N-th request twice\n"
           "  --split BYTES        send replies in datagrams of at most BYTES bytes\n"
           "  --corrupt N          give the reply to every N-th request a wrong checksum\n"
           "  --fail CODE=STATUS   answer command CODE with the status STATUS without executing\n"
           "                       it (numbers decimal or 0x hexadecimal; may be repeated)\n"
           "  --silent-after N     answer the first N requests, then nothing at all\n"
           "  --fail-drive D[@N]   fail drive D (a channel, or ENCLOSURE:SLOT, numbered from 1\n"
           "                       as \"disk info\" shows them) once N requests have been\n"
           "                       answered (default 0: before the first); may be repeated\n";
}

namespace {
using Setter = std::function<bool(const std::string &, sSimOptions &)>;

// SimParseNumber does the reading; a value above maximum is refused as if it were not a number, so
// every caller gets a range check 0..maximum.
bool Number(const std::string &text, uint64_t maximum, uint64_t &value)
{
    return SimParseNumber(text, value) && value <= maximum;
}

bool Listen(const std::string &text, sSimOptions &options)
{
    // The address and port are only stored once both have parsed, so a refused text leaves the
    // defaults untouched.
    sSimEndpoint endpoint;
    if (!SimParseEndpoint(text, endpoint)) {
        return false;
    }
    options.listenAddress = endpoint.address;
    options.listenPort = endpoint.port;
    return true;
}

// One setter factory for both service endpoints: the member pointer picks which optional field of
// the options receives the parsed endpoint.
Setter Service(std::optional<sSimEndpoint> sSimOptions::*field)
{
    return [field](const std::string &text, sSimOptions &o) {
        sSimEndpoint endpoint;
        if (!SimParseEndpoint(text, endpoint)) {
            return false;
        }
        o.*field = endpoint;
        return true;
    };
}

// Reads CODE=STATUS, both numbers in 0..255; "0x1C=3" sets forcedStatus[0x1C] to 3. A later --fail
// for the same code overwrites the earlier status.
bool ForcedStatus(const std::string &text, sSimFaultOptions &faults)
{
    // With no '=' the text is refused; substr(equals + 1) on a trailing '=' gives an empty text,
    // which Number refuses.
    size_t equals = text.find('=');
    uint64_t code = 0, status = 0;
    if (equals == std::string::npos || !Number(text.substr(0, equals), 255, code) ||
        !Number(text.substr(equals + 1), 255, status)) {
        return false;
    }
    faults.forcedStatus[static_cast<uint8_t>(code)] = static_cast<uint8_t>(status);
    return true;
}

// "SLOT", "ENC:SLOT", either followed by "@N".
bool DriveFault(const std::string &text, sSimFaultOptions &faults)
{
    // Traced: "2:5@10" gives afterRequests 10, enclosure 2 and slot 5, stored 0-based as {1, 4};
    // "3" gives {0, 2} with afterRequests left at its default.
    sSimDriveFault fault;
    std::string where = text;
    const size_t at = text.find('@');
    if (at != std::string::npos) {
        // The count after '@' has no upper bound; an empty or non-numeric count refuses the whole
        // option.
        if (!SimParseNumber(text.substr(at + 1), fault.afterRequests)) {
            return false;
        }
        where = text.substr(0, at);
    }
    uint64_t enclosure = 1, slot = 0;
    const size_t colon = where.find(':');
    if (colon != std::string::npos) {
        // Enclosure and slot are 1-based on the command line, so 0 is refused before the
        // subtraction that would wrap an unsigned value.
        if (!Number(where.substr(0, colon), 255, enclosure) || enclosure == 0) {
            return false;
        }
        where = where.substr(colon + 1);
    }
    if (!Number(where, 255, slot) || slot == 0) {
        return false;
    }
    // SLOT alone is a channel, or a slot of the first enclosure.
    fault.addr = {static_cast<uint8_t>(colon == std::string::npos ? 0 : enclosure - 1), static_cast<uint8_t>(slot - 1)};
    // Drive faults are appended, so repeating --fail-drive adds one fault per value in
    // command-line order.
    faults.failDrives.push_back(fault);
    return true;
}

// An empty password passes: the check limits only the length (at most 15) and the characters
// (letters and digits as isalnum sees them).
bool ValidPassword(const std::string &text)
{
    if (text.size() > 15) {
        return false;
    }
    for (char c : text) {
        // The cast to unsigned char keeps isalnum defined for bytes above 127.
        if (!isalnum(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// Builds a setter for one numeric fault field; every maximum passed is at most UINT32_MAX, so the
// narrowing cast below never loses bits.
Setter Count(uint32_t sSimFaultOptions::*field, uint64_t maximum)
{
    return [field, maximum](const std::string &text, sSimOptions &o) {
        uint64_t value = 0;
        if (!Number(text, maximum, value)) {
            return false;
        }
        o.faults.*field = static_cast<uint32_t>(value);
        return true;
    };
}

// The table maps each option name to its setter; being a function-local static, it is built once,
// on the first call.
const std::map<std::string, Setter> &ValueOptions()
{
    static const std::map<std::string, Setter> options = {
        {"--profile", [](const std::string &t, sSimOptions &o) { return !(o.profile = t).empty(); }},
        {"--state", [](const std::string &t, sSimOptions &o) { return !(o.statePath = t).empty(); }},
        {"--listen", Listen},
        {"--snmp", Service(&sSimOptions::snmp)},
        {"--http", Service(&sSimOptions::http)},
        {"--password",
         [](const std::string &t, sSimOptions &o) {
             // The password is stored before it is checked; a refused one still ends parsing with
             // an error, so the stored value goes unused.
             o.password = t;
             return ValidPassword(t);
         }},
        {"--reset-time",
         [](const std::string &t, sSimOptions &o) {
             uint64_t value = 0;
             // Reset times run from 0 to 600000 ms.
             if (!Number(t, 600000, value)) {
                 return false;
             }
             o.resetMs = static_cast<uint32_t>(value);
             return true;
         }},
        {"--answer-us",
         [](const std::string &t, sSimOptions &o) {
             uint64_t value = 0;
             if (!Number(t, SIM_ANSWER_US_MAX, value)) {
                 return false;
             }
             o.answerUs = static_cast<uint32_t>(value);
             return true;
         }},
        {"--version",
         [](const std::string &t, sSimOptions &o) { return !(o.firmwareVersion = t).empty() && t.size() <= 16; }},
        {"--size",
         [](const std::string &t, sSimOptions &o) {
             // The largest payload that still fits the block numbers with its header.
             return Number(t, 32768u * 512u - 64u, o.firmwarePayload) && o.firmwarePayload > 0;
         }},
        {"--drop", Count(&sSimFaultOptions::dropEvery, UINT32_MAX)},
        {"--delay", Count(&sSimFaultOptions::delayMs, 600000)},
        {"--duplicate", Count(&sSimFaultOptions::duplicateEvery, UINT32_MAX)},
        {"--split", Count(&sSimFaultOptions::splitBytes, 1400)},
        {"--corrupt", Count(&sSimFaultOptions::corruptEvery, UINT32_MAX)},
        {"--fail", [](const std::string &t, sSimOptions &o) { return ForcedStatus(t, o.faults); }},
        {"--fail-drive", [](const std::string &t, sSimOptions &o) { return DriveFault(t, o.faults); }},
        {"--silent-after",
         [](const std::string &t, sSimOptions &o) {
             // No upper bound here: silentAfter takes any 64-bit count.
             uint64_t value = 0;
             if (!SimParseNumber(t, value)) {
                 return false;
             }
             o.faults.silentAfter = value;
             return true;
         }},
    };
    return options;
}
}  // namespace

bool SimParseEndpoint(const std::string &text, sSimEndpoint &endpoint)
{
    size_t colon = text.rfind(':');
    uint64_t port = 0;
    in_addr parsed{};
    if (colon == std::string::npos || !Number(text.substr(colon + 1), 65535, port) ||
        inet_pton(AF_INET, text.substr(0, colon).c_str(), &parsed) != 1) {
        return false;
    }
    endpoint.address = text.substr(0, colon);
    endpoint.port = static_cast<uint16_t>(port);
    return true;
}

bool SimParseOptions(int argc, char **argv, sSimOptions &options, std::string &error)
{
    // Flags such as --pty and --help are bound straight to their bool fields.
    CLI::App app{"orvsim"};
    app.set_help_flag();  // the usage text is orvsim's own (SimUsage)
    app.allow_extras();   // reported below in orvsim's words
    app.add_flag("-h,--help", options.help);
    app.add_flag("--pty", options.pty);
    app.add_flag("--make-firmware", options.makeFirmware);
    // The one positional word; it is only accepted alongside --make-firmware, as checked after
    // parsing.
    app.add_option("FILE", options.firmwareFile);
    std::string refused;  // the first value a setter refused, in orvsim's words
    // Structured bindings cannot be captured directly, which is why name and setter are copied
    // into the lambda's captures.
    for (const auto &[name, setter] : ValueOptions()) {
        // Every value of a repeated option is taken, in order: the last one wins or, for
        // --fail and --fail-drive, each adds a fault.
        app.add_option(name)
            ->each([&options, &refused, name = name, setter = setter](const std::string &value) {
                // Throwing from the each callback aborts the parse at the first refused value;
                // refused keeps orvsim's wording for the catch below.
                if (!setter(value, options)) {
                    refused = "bad value for " + name + ": " + value;
                    throw CLI::ValidationError(refused);
                }
            })
            ->expected(1)
            ->allow_extra_args(false)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    }
    try {
        // The words after the program name, last first, as CLI11 takes a word list.
        std::vector<std::string> words(argv, argv + argc);
        // CLI11's vector form reads its words from the back, so the list is reversed to be read in
        // command-line order.
        std::reverse(words.begin(), words.end());
        app.parse(words);
    } catch (const CLI::ArgumentMismatch &) {
        // With expected(1) any following word would be taken as the value, so an option short of
        // its value is the last word.
        error = std::string(argv[argc - 1]) + " needs a value";
        return false;
    } catch (const CLI::ParseError &e) {
        // An error CLI11 raised itself has no refused text and its own message is reported
        // instead.
        error = refused.empty() ? e.what() : refused;
        return false;
    }
    // allow_extras leaves unknown words here rather than throwing; the first one is named.
    if (!app.remaining().empty()) {
        error = "unknown option " + app.remaining().front();
        return false;
    }
    // A FILE with no --make-firmware is a stray word and is reported the same way as an unknown
    // option.
    if (!options.firmwareFile.empty() && !options.makeFirmware) {
        error = "unknown option " + options.firmwareFile;
        return false;
    }
    if (options.makeFirmware && (options.firmwareFile.empty() || options.firmwareVersion.empty())) {
        error = "--make-firmware needs --version TEXT and a FILE";
        return false;
    }
    return true;
}
