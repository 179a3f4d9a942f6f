// The per-controller object: the controller library plus every command handler.
#pragma once

#include <cstdint>
#include <span>

#include "commands/COrvlibEx.h"
#include "console/CUtility.h"
#include "ini/CIniX.h"

// The INI part holds no file: no command reads or writes one.
class COrvlibCLI : public COrvlibEx, public CUtility, public CIniX {
public:
    COrvlibCLI();

    using SubCommandHandler = int (COrvlibCLI::*)(int argc, char **argv);
    using HelpPrinter = void (COrvlibCLI::*)();
    // One sub-command, defined once: the dispatch, its command's help screen, Tab completion at
    // the prompt, the bash completion (orvcli --complete), the manual page's command list and
    // the prompt's history all follow this row.
    struct SubCommand {
        // Null: the command word's own form, the keys it takes without a sub-command (set curctrl=).
        const char *word;
        // Null where the shell compares the word itself (set).
        SubCommandHandler handler;
        // The parameters as the manual page shows them, in the order the help names them:
        // "raid=N drv=list [vol=N]". Brackets mark an optional one; a value holding '|' lists the
        // words to give (tag=Y|N), any other value names what to give. Each key, up to and
        // including its '=', is what Tab completes.
        const char *parameters = "";
        // Keys whose values are secrets: a line at the prompt that may give one is kept out of
        // the history.
        const char *secretKeys = "";
        // The manual page's description (roff).
        const char *manual = "";
        // The lines "<command> -h" prints for it, exactly as the product's help gives them; null
        // for one the help leaves out.
        const char *help = nullptr;
    };

    // The three ways a command handler receives its words.
    enum class DispatchVariant {
        Standard,    // rsf, vsf, disk, sys
        SingleWord,  // event, hw
        Network,     // net, snmp
        Mail,        // mail: the network dispatch without its system information read
    };
    struct CommandDispatch {
        const char *command;  // the command word, for the usage message
        DispatchVariant variant;
        std::span<const SubCommand> subCommands;
        HelpPrinter help;
        bool reportsSysInfoFailure = false;  // sys prints a failed system information read
        bool needsNetworkPort = false;       // net and mail need the on-board network port
        // Called for an unknown sub-command word; null prints the dispatch's own message.
        SubCommandHandler unknownSubCommand = nullptr;
    };

    int RunCommandDispatch(const CommandDispatch &dispatch, int argc, char **argv);
    // The sub-command table a command word dispatches on; empty for a word without one. Tab
    // completion, the bash completion and the manual page's command list are made from these.
    static std::span<const SubCommand> SubCommandsOf(const char *command);
    // A command's help screen: its title, then the help lines of each row that has some, between
    // rules of ruleWidth '='; blankFirst puts an empty line after the first rule.
    static void PrintSubCommandHelp(const char *command, std::span<const SubCommand> rows, size_t ruleWidth,
                                    bool blankFirst);
    static std::span<const SubCommand> RsfSubCommands();
    static std::span<const SubCommand> VsfSubCommands();
    static std::span<const SubCommand> DiskSubCommands();
    static std::span<const SubCommand> EventSubCommands();
    static std::span<const SubCommand> HwSubCommands();
    static std::span<const SubCommand> SysSubCommands();
    static std::span<const SubCommand> NetSubCommands();
    static std::span<const SubCommand> MailSubCommands();
    static std::span<const SubCommand> SnmpSubCommands();
    static const char *UsageMessage(const char *command);

    int ExeTest(int argc, char **argv);

    // rsf: raid sets and hot spares.
    int ExeRSFCmd(int argc, char **argv);
    int Exe_Raid_Create_Cmd(int argc, char **argv);
    int Exe_Raid_Del_Cmd(int argc, char **argv);
    int Exe_Raid_Expand_Cmd(int argc, char **argv);
    int Exe_Raid_Activate_Cmd(int argc, char **argv);
    int Exe_Raid_Offline_Cmd(int argc, char **argv);
    int Exe_Raid_Create_HotSpare_Cmd(int argc, char **argv);
    int Exe_Raid_Delete_HotSpare_Cmd(int argc, char **argv);
    int Exe_Raid_Info_Cmd(int argc, char **argv);
    // Prints one raid set (position is 0-based in the raid-set map); returns a status.
    int ShowRaidSetInfo(int position, sGUI_RAIDSET &raidSet, unsigned int detail);
    void Display_Rsf_CMD_Help();

    // vsf: volume sets.
    int ExeVSFCmd(int argc, char **argv);
    int Exe_Vol_Create_Cmd(int argc, char **argv);
    int Exe_Vol_Create_R5060_Cmd(int argc, char **argv);
    int Exe_Vol_Del_Cmd(int argc, char **argv);
    int Exe_Vol_Modify_Cmd(int argc, char **argv);
    int Exe_Vol_Start_Check_Cmd(int argc, char **argv);
    int Exe_Vol_Stop_Check_Cmd(int argc, char **argv);
    int Exe_Vol_Info_Cmd(int argc, char **argv);
    // Prints one volume set (position is 0-based in the volume-set map); returns a status.
    int ShowVolumeSetInfo(int position, sGUI_VOLUMESET &volume, unsigned int detail);
    void Display_Vsf_CMD_Help();

    // disk: pass-through disks, drive information, S.M.A.R.T. and drive tests.
    int ExeDISKCmd(int argc, char **argv);
    int Exe_Disk_Create_Cmd(int argc, char **argv);
    int Exe_Disk_Del_Cmd(int argc, char **argv);
    int Exe_Disk_Modify_Cmd(int argc, char **argv);
    int Exe_Disk_Identify_Cmd(int argc, char **argv);
    int Exe_Disk_Info_Cmd(int argc, char **argv);
    int Exe_Disk_Smart_Cmd(int argc, char **argv);
    int Exe_Disk_Dctest_Cmd(int argc, char **argv);
    int Exe_Disk_Sttest_Cmd(int argc, char **argv);
    int Exe_Disk_Rwtest_Cmd(int argc, char **argv);
    int Exe_Disk_AbortRwtest_Cmd(int argc, char **argv);
    int Exe_Disk_CheckRwtest_Cmd(int argc, char **argv);
    void Display_Disk_CMD_Help();

    // event: the controller's event log. The sub-commands take no words.
    int ExeEVENTCmd(int argc, char **argv);
    int Exe_Event_Info_Cmd(int argc = 0, char **argv = nullptr);
    int Exe_Event_Clear_Cmd(int argc = 0, char **argv = nullptr);
    void Display_Event_CMD_Help();

    // hw: the hardware monitor of the controller and of its enclosures.
    int ExeHWCmd(int argc, char **argv);
    int Exe_Hw_Info_Cmd(int argc, char **argv);
    int Exe_SAS_Hw_Info_Cmd(int argc, char **argv);
    void Display_Hw_CMD_Help();

    // mail: alerts by mail (needs the on-board network port).
    int ExeMAILCmd(int argc, char **argv);
    int Exe_Mail_Set_IpAddr_Cmd(int argc, char **argv);
    int Exe_Mail_Set_Sender_Cmd(int argc, char **argv);
    int Exe_Mail_Set_Account_Cmd(int argc, char **argv);
    // recipient is 1 to 4.
    int Exe_Mail_Set_MailTo_Cmd(unsigned int recipient, int argc, char **argv);
    template <unsigned int N> int Exe_Mail_Set_MailToN_Cmd(int argc, char **argv)
    {
        return Exe_Mail_Set_MailTo_Cmd(N, argc, argv);
    }
    int Exe_Mail_Set_EvtLevel_Cmd(int argc, char **argv);
    int Exe_Mail_Set_NoLevel_Cmd(int argc, char **argv);
    int Exe_MAIL_Info_Cmd(int argc = 0, char **argv = nullptr);
    void Display_MAIL_CMD_Help();

    // snmp: SNMP trap receivers, community and system strings.
    int ExeSNMPCmd(int argc, char **argv);
    // trap is 0 to 2.
    int Exe_Snmp_Set_IpAddr_Cmd(unsigned int trap, int argc, char **argv);
    int Exe_Snmp_Set_Port_Cmd(unsigned int trap, int argc, char **argv);
    template <unsigned int N> int Exe_Snmp_Set_IpAddrN_Cmd(int argc, char **argv)
    {
        return Exe_Snmp_Set_IpAddr_Cmd(N, argc, argv);
    }
    template <unsigned int N> int Exe_Snmp_Set_PortN_Cmd(int argc, char **argv)
    {
        return Exe_Snmp_Set_Port_Cmd(N, argc, argv);
    }
    int Exe_Snmp_Set_Community_Cmd(int argc, char **argv);
    int Exe_Snmp_Set_Name_Cmd(int argc, char **argv);
    int Exe_Snmp_Set_Contact_Cmd(int argc, char **argv);
    int Exe_Snmp_Set_Location_Cmd(int argc, char **argv);
    int Exe_Snmp_Set_EvtLevel_Cmd(int argc, char **argv);
    int Exe_SNMP_Info_Cmd(int argc = 0, char **argv = nullptr);
    void Display_SNMP_CMD_Help();

    // The password last given for this controller with "set password=".
    void SavePassword(const char *text);
    const char *GetPassword() const { return szPassword; }
    // sys: controller-wide settings, firmware and the system screens.
    int ExeSYSCmd(int argc, char **argv);
    int Exe_Sys_Beeper_Cmd(int argc, char **argv);
    int Exe_Sys_ChangePwd_Cmd(int argc, char **argv);
    int Exe_Sys_Mode_Cmd(int argc, char **argv);
    int Exe_Sys_ChangePt_Cmd(int argc, char **argv);
    int Exe_Sys_MaxSpeed_Cmd(int argc, char **argv);
    int Exe_Sys_Updatefw_Cmd(int argc, char **argv);
    int Exe_Sys_UnitSerial_Cmd(int argc, char **argv);
    int Exe_Sys_DiskCache_Cmd(int argc, char **argv);
    int Exe_Sys_HDDReadAhead_Cmd(int argc, char **argv);
    int Exe_Sys_StaggerPowerOn_Cmd(int argc, char **argv);
    int Exe_Sys_TruncateMode_Cmd(int argc, char **argv);
    int Exe_Sys_SmartHddPoll_Cmd(int argc, char **argv);
    int Exe_Sys_AutoActivate_Cmd(int argc, char **argv);
    int Exe_Sys_SpinDownHdd_Cmd(int argc, char **argv);
    int Exe_Sys_EmptyHddLED_Cmd(int argc, char **argv);
    int Exe_Sys_CPUFanDetect_Cmd(int argc, char **argv);
    int Exe_Sys_ShowCFG_Cmd(int argc, char **argv);
    int Exe_Sys_Info_Cmd(int argc = 0, char **argv = nullptr);
    void Display_Sys_CMD_Help();

    // net: the on-board network port.
    int ExeNETCmd(int argc, char **argv);
    int Exe_Net_SetDHCP_Cmd(int argc, char **argv);
    int Exe_Net_SetIP_Cmd(int argc, char **argv);
    int Exe_Net_SetHTTPPort_Cmd(int argc, char **argv);
    int Exe_Net_SetTelnetPort_Cmd(int argc, char **argv);
    int Exe_Net_SetSMTPPort_Cmd(int argc, char **argv);
    int Exe_Net_Info_Cmd(int argc, char **argv);
    void Display_Net_CMD_Help();

    char szPassword[16];

private:
    int DispatchSubCommand(const CommandDispatch &dispatch, int argc, char **argv, const char *unknownMessage);
    unsigned int ReadSysInfo();
    // Reads the mail summary for a change of part of it; prints a failure.
    unsigned int ReadMailConfig(_MAIL_CONFIG &config);
    // The "p=" value of an SNMP text into a 32-byte field (cut, "NULL" clears); false when absent.
    bool ReadSnmpText(int argc, char **argv, char (&field)[ORV_SNMP_TEXT_SIZE + 1]);
    // The shape every sys setter of the system configuration shares.
    int RunSystemSetter(int argc, char **argv, uint32_t (COrvlibCLI::*setter)(unsigned char));
    // The shape of the three port setters of net.
    int RunPortSetter(int argc, char **argv, uint32_t (COrvlibCLI::*setter)(unsigned short));
};
