// The dispatch every command handler goes through: word count checks, help, the system information
// read and the sub-command dispatch.
#include <strings.h>

#include <cstring>
#include <string>

#include "commands/COrvlibCLI.h"

namespace {

// One usage text per command word, looked up by UsageMessage.
struct UsageRow {
    const char *command;
    const char *message;
};

// Some of these end with a full stop and some do not; scripts compare them as they are.
constexpr UsageRow kUsageMessages[] = {
    {"rsf", "Invalid Parameter. Use \"rsf -h\" For Details."},
    {"vsf", "Invalid Parameter. Use \"vsf -h\" For Details."},
    {"disk", "Invalid Parameter. Use \"disk -h\" For Details."},
    {"sys", "Invalid Parameter. Use \"sys -h\" For Details"},
    {"event", "Invalid Parameter. Use \"event -h\" For Details"},
    {"hw", "Invalid Parameter. Use \"hw -h\" For Details"},
    {"net", "Invalid Parameter. Use \"net -h\" For Details."},
    {"mail", "Invalid Parameter. Use \"mail -h\" For Details."},
    {"snmp", "Invalid Parameter. Use \"snmp -h\" For Details."},
    {"set", "Invalid Parameter. Use \"set -h\" For Details."},
};

// Both help spellings compare without case, so -H and -HELP also count.
bool IsHelpWord(const char *word)
{
    return strcasecmp(word, "-h") == 0 || strcasecmp(word, "-help") == 0;
}

}  // namespace

const char *COrvlibCLI::UsageMessage(const char *command)
{
    // Command words match exactly, with case; an unlisted word gets the generic "Invalid
    // Parameter." text.
    for (const UsageRow &row : kUsageMessages) {
        if (strcmp(row.command, command) == 0) {
            return row.message;
        }
    }
    return "Invalid Parameter.";
}

std::span<const COrvlibCLI::SubCommand> COrvlibCLI::SubCommandsOf(const char *command)
{
    struct TableRow {
        const char *command;
        std::span<const SubCommand> (*table)();
    };
    // Holds table getters, so each lookup calls the matching getter; a word without a row, such as
    // set, gets the empty span.
    static const TableRow tables[] = {
        {"rsf", RsfSubCommands},     {"vsf", VsfSubCommands},   {"disk", DiskSubCommands},
        {"event", EventSubCommands}, {"hw", HwSubCommands},     {"sys", SysSubCommands},
        {"net", NetSubCommands},     {"mail", MailSubCommands}, {"snmp", SnmpSubCommands},
    };
    for (const TableRow &row : tables) {
        if (strcmp(row.command, command) == 0) {
            return row.table();
        }
    }
    return {};
}

void COrvlibCLI::PrintSubCommandHelp(const char *command, std::span<const SubCommand> rows, size_t ruleWidth,
                                     bool blankFirst)
{
    const std::string rule(ruleWidth, '=');
    Output("\nSub-Command & Parameters Of [ %s ]\nSub-Command Description\n%s\n", command, rule.c_str());
    // Without blankFirst, the first help row gets no leading newline; with it, every row, the
    // first included, is preceded by one.
    bool first = !blankFirst;
    for (const SubCommand &row : rows) {
        if (row.help == nullptr) {
            continue;
        }
        // An empty line goes between two sub-commands.
        Output("%s%s", first ? "" : "\n", row.help);
        first = false;
    }
    Output("%s\n", rule.c_str());
}

unsigned int COrvlibCLI::ReadSysInfo()
{
    sSYSTEM_INFO info{};
    // Only the status is kept; the record read here is dropped.
    return OrvGetSysInfo(&info);
}

int COrvlibCLI::DispatchSubCommand(const CommandDispatch &dispatch, int argc, char **argv, const char *unknownMessage)
{
    for (const SubCommand &sub : dispatch.subCommands) {
        // A row lacking a word or a handler never matches. A match gets the words after the
        // sub-command word, so its argv[0] is its first parameter.
        if (sub.word != nullptr && sub.handler != nullptr && strcasecmp(sub.word, argv[0]) == 0) {
            return (this->*sub.handler)(argc - 1, argv + 1);
        }
    }
    if (dispatch.unknownSubCommand != nullptr) {
        // The unknown-word handler receives the words unshifted, sub-command word included.
        return (this->*dispatch.unknownSubCommand)(argc, argv);
    }
    ErrMsg("%s", unknownMessage);
    return 1;
}

int COrvlibCLI::RunCommandDispatch(const CommandDispatch &dispatch, int argc, char **argv)
{
    const DispatchVariant variant = dispatch.variant;
    // Single-word commands take exactly one word, and the others need at least one. Example: event
    // with no word or with two words gets its usage text.
    const bool wrongCount = variant == DispatchVariant::SingleWord ? argc != 1 : argc == 0;
    if (wrongCount) {
        return RefuseWithUsage(UsageMessage(dispatch.command));
    }
    // A lone help word needs no controller, except for the single-word commands.
    const bool helpFirst = variant == DispatchVariant::Standard || variant == DispatchVariant::Network;
    // Standard and network commands answer a lone help word before any controller call.
    if (helpFirst && argc == 1 && IsHelpWord(argv[0])) {
        (this->*dispatch.help)();
        return 0;
    }
    // Mail skips the read. Every other variant stops on a nonzero status and prints it only when
    // reportsSysInfoFailure is set.
    if (variant != DispatchVariant::Mail) {
        unsigned int status = ReadSysInfo();
        if (status != 0) {
            if (dispatch.reportsSysInfoFailure) {
                GuiErrMsg(status);
            }
            return static_cast<int>(status);
        }
    }
    // Past the system information read, the other dispatches take a help word whatever follows it.
    if (variant != DispatchVariant::Standard && IsHelpWord(argv[0])) {
        (this->*dispatch.help)();
        return 0;
    }
    // Checked after the help word, so help still prints on a controller without the port.
    if (dispatch.needsNetworkPort && GetCachedSysInfo().gsiHasNetwork == 0) {
        ErrMsg("This Controller Has No Onboard NIC.");
        return 1;
    }
    const bool networkDispatch = variant == DispatchVariant::Network || variant == DispatchVariant::Mail;
    // The two texts differ only in the case of "Command"; the variant decides which one prints.
    return DispatchSubCommand(dispatch, argc, argv, networkDispatch ? "Invalid Command." : "Invalid command.");
}
