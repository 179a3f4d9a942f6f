// The per-controller object: the controller library plus every command handler.
#pragma once

#include <cstdint>
#include <span>

#include "commands/COrvlibEx.h"
#include "ini/CIniX.h"
#include "shell/CUtility.h"

// The INI part holds no file: no command reads or writes one.
class COrvlibCLI : public COrvlibEx, public CUtility, public CIniX {
public:
    COrvlibCLI();

    using SubCommandHandler = int (COrvlibCLI::*)(int argc, char **argv);
    using HelpPrinter = void (COrvlibCLI::*)();
    struct SubCommand {
        const char *word;
        SubCommandHandler handler;
    };

    // The three ways a command handler receives its words.
    enum class FrameVariant {
        Standard,    // rsf, vsf, disk, sys
        SingleWord,  // event, hw
        Network,     // net, snmp
        Mail,        // mail: the network frame without its system information read
    };
    struct CommandFrame {
        const char *command;  // the command word, for the usage message
        FrameVariant variant;
        std::span<const SubCommand> subCommands;
        HelpPrinter help;
        bool reportsSysInfoFailure = false;  // sys prints a failed system information read
        bool needsNetworkPort = false;       // net and mail need the on-board network port
        // Called for an unknown sub-command word; null prints the frame's own message.
        SubCommandHandler unknownSubCommand = nullptr;
    };

    int RunCommandFrame(const CommandFrame &frame, int argc, char **argv);
    static const char *UsageMessage(const char *command);

    int ExeTest(int argc, char **argv);

    char szPassword[16];

private:
    int DispatchSubCommand(const CommandFrame &frame, int argc, char **argv, const char *unknownMessage);
    unsigned int ReadSysInfo();
};
