/*
 * Turns orvproxy's command line into sProxyOptions: CLI11 splits the options, then the code here
 * checks the endpoint values and the options that must be there. ProxyParsePort also reads the
 * port of --ctrl ADDR:PORT in ProxyMain.
 */
#include "proxy/ProxyOptions.h"

#include <arpa/inet.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

bool ProxyParsePort(const std::string &text, uint16_t &port)
{
    // Only plain digits are taken, so signs and spaces that strtoul alone would accept are
    // refused. Five digits at most keeps strtoul far from overflow, and "99999" passes here only
    // to fail the range check. Leading zeros are allowed: "00080" is 80.
    if (text.empty() || text.size() > 5 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        return false;
    }
    const unsigned long value = std::strtoul(text.c_str(), nullptr, 10);
    if (value > 65535) {
        return false;
    }
    port = static_cast<uint16_t>(value);
    return true;
}

bool ProxyParseEndpoint(const std::string &text, sProxyEndpoint &endpoint)
{
    const size_t colon = text.rfind(':');
    if (colon != std::string::npos) {
        endpoint.address = text.substr(0, colon);
        in_addr parsed{};
        if (inet_pton(AF_INET, endpoint.address.c_str(), &parsed) != 1) {
            return false;
        }
    }
    return ProxyParsePort(colon == std::string::npos ? text : text.substr(colon + 1), endpoint.port);
}

bool ProxyParseOptions(int argc, char **argv, sProxyOptions &options, std::string &error)
{
    // Each option takes "--name value" and "--name=value", the last one given
    // counts, and anything else is refused by name.
    CLI::App app{"orvproxy"};
    // With no arguments, set_help_flag removes CLI11's own help, so -h and --help are plain flags.
    app.set_help_flag();  // the usage text is orvproxy's own
    // Unknown arguments go to remaining() instead of throwing, so the message can name the first
    // of them.
    app.allow_extras();
    app.add_flag("-h,--help", options.help);
    app.add_flag("--version", options.version);
    std::string snmp;
    std::string http;
    CLI::Option *snmpOption = nullptr;
    CLI::Option *httpOption = nullptr;
    app.add_option("--ctrl", options.ctrl)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    snmpOption = app.add_option("--snmp", snmp)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    httpOption = app.add_option("--http", http)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ArgumentMismatch &mismatch) {
        // "--ctrl: 1 required TEXT missing": the option is named before the colon.
        const std::string what = mismatch.what();
        // Without a colon, find gives npos and the whole text is kept.
        error = what.substr(0, what.find(':')) + " needs a value";
        return false;
    } catch (const CLI::ParseError &other) {
        error = other.what();
        return false;
    }
    const std::vector<std::string> unknown = app.remaining();
    if (!unknown.empty()) {
        error = "unknown option " + unknown.front();
        return false;
    }
    const struct {
        CLI::Option *option;
        const std::string &value;
        std::optional<sProxyEndpoint> &target;
    } services[] = {{snmpOption, snmp, options.snmp}, {httpOption, http, options.http}};
    for (const auto &service : services) {
        // An option not given leaves its optional empty; "--snmp 0" is given and serves on a free
        // port.
        if (service.option->count() == 0) {
            continue;
        }
        sProxyEndpoint endpoint;
        if (!ProxyParseEndpoint(service.value, endpoint)) {
            error = "bad value for " + service.option->get_name() + ": " + service.value;
            return false;
        }
        service.target = endpoint;
    }
    // --help and --version need no other option, so "orvproxy --help" alone succeeds.
    if (options.help || options.version) {
        return true;
    }
    if (options.ctrl.empty()) {
        error = "--ctrl is needed";
        return false;
    }
    if (!options.snmp && !options.http) {
        error = "nothing to serve: give --snmp, --http or both";
        return false;
    }
    return true;
}
