// The shell: run modes, command dispatch and the shell's own commands.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>

#include "commands/COrvlibCLI.h"
#include "lib/CControllerSet.h"

class CLineEditor;

class CCLI {
public:
    static constexpr size_t kCmdLineSize = 2048;
    // Results of the shell's own besides a command's: leave the prompt (exit, or
    // no controller to work with), and a first word that names no command.
    static constexpr int kLeaveShell = -1;
    static constexpr int kUnknownCommand = -2;

    CCLI();
    virtual ~CCLI();
    CCLI(const CCLI &) = delete;
    CCLI &operator=(const CCLI &) = delete;
    virtual bool OnInit() { return true; }

    int RunAsInteractiveMode(int argc, char **argv);
    int RunAsNonInteractiveMode(int argc, char **argv);
    int cmdParser(const char *line);

    int ExeMAINCmd(int argc, char **argv);
    int ExeExitCmd(int argc, char **argv);
    // set: the current controller, a controller's password, the configuration report.
    int ExeSETCmd(int argc, char **argv);
    // The report of controller (0-based) into the file path; a status.
    unsigned int SaveRaidCfgIntoFile(int controller, const char *path);
    void Display_Set_CMD_Help();
    // set's definitions: its own form and savecfg, which ExeSETCmd compares itself.
    static std::span<const COrvlibCLI::SubCommand> SetSubCommands();
    // The definitions of a command word, whether the shell or a controller runs it: its
    // sub-commands, and a row without a word for its form without one (set curctrl=, main).
    static std::span<const COrvlibCLI::SubCommand> CommandTable(const char *command);
    // Adds the controller answering at an IPv4 address and UDP port; 0 on success.
    int AddEthernetCtrl(const char *address, uint16_t port);
    // The "port=" of a controller named by address, kDefaultNetworkPort when absent
    // or not a number; one outside 1..65535 is refused with a message (false).
    static bool ReadNetworkPort(int argc, char **argv, uint16_t &port);
    static constexpr int32_t kDefaultNetworkPort = 7890;
    void Display_Main_CMD_Help();

    // Where the prompt loop reads its lines; standard input unless a test says otherwise. Only
    // standard input at a terminal gets line editing.
    void SetInput(FILE *input) { input_ = input; }

    CControllerSetCLI<COrvlibCLI> CtrlSet;
    int32_t nCurrentUseCtrlNumber = -1;
    char *pCmdLine;

private:
    enum class LineRead {
        Line,
        EndOfInput,
        Interrupted,  // the end-of-input key at a terminal
        Abandoned,    // the interrupt key while a line was edited
        TooLong,
        HoldsNul
    };
    LineRead ReadCommandLine();
    LineRead ReadEditedLine();
    COrvlibCLI *CurrentController();
    int Dispatch(int code, int argc, char **argv);
    int SelectController(int argc, char **argv, bool &byAddress);
    bool RebuildCommandLine(int argc, char **argv, bool byAddress);
    // set: number is 1-based, count the controllers when set started; prints a refusal.
    bool ChooseController(int32_t number, int count);
    int GivePassword(const char *password);
    int SaveConfiguration(const char *folder);

    FILE *input_ = stdin;
    std::unique_ptr<CLineEditor> editor_;
};

extern CCLI g_cli;
