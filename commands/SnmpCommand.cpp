// The snmp command word: up to three trap receivers with their ports, the
// community, the MIB-II system strings and the trap event level.
#include <strings.h>

#include <cstring>
#include <iterator>
#include <string>

#include "commands/COrvlibCLI.h"
#include "console/ParameterReaders.h"

namespace {

// Refusal text shared by every snmp setter, given either to RefuseWithUsage or to ReadRangedInt.
const char kInvalidParameter[] = "Invalid Parameter.";
const char kSnmpRule[] = "===========================================================================\n";  // 75

// Indexed by the stored event level; six names, so the info screen checks the level against this
// array's size before indexing.
const char *const szEvtLevelStr[] = {
    "Disable SNMP Trap",          "Urgent Error Notification", "Serious Error Notification",
    "Warning Error Notification", "Information Notification",  "Notification For No Event",
};

}  // namespace

// The snmp table; each address and port word is bound to a template handler whose argument is the
// receiver index 0, 1 or 2.
std::span<const COrvlibCLI::SubCommand> COrvlibCLI::SnmpSubCommands()
{
    static const SubCommand subCommands[] = {
        {
            .word = "ipaddr1",
            .handler = &COrvlibCLI::Exe_Snmp_Set_IpAddrN_Cmd<0>,
            .parameters = "p=address",
            .manual = "Set trap receiver 1's IPv4 address.",
            .help = "ipaddr1     Parameter: <p=xxx>\n"
                    "            Fn: SNMP Trap IP Address #1 Settings.\n"
                    "            Ex: Send Traps To 192.168.0.30.\n"
                    "            Command: snmp ipaddr1 p=192.168.0.30 [Enter]\n",
        },
        {
            .word = "ipaddr2",
            .handler = &COrvlibCLI::Exe_Snmp_Set_IpAddrN_Cmd<1>,
            .parameters = "p=address",
            .manual = "Set trap receiver 2's IPv4 address.",
            .help = "ipaddr2     Parameter: <p=xxx>\n"
                    "            Fn: SNMP Trap IP Address #2 Settings.\n"
                    "            Ex: Send Traps To 192.168.0.31.\n"
                    "            Command: snmp ipaddr2 p=192.168.0.31 [Enter]\n",
        },
        {
            .word = "ipaddr3",
            .handler = &COrvlibCLI::Exe_Snmp_Set_IpAddrN_Cmd<2>,
            .parameters = "p=address",
            .manual = "Set trap receiver 3's IPv4 address.",
            .help = "ipaddr3     Parameter: <p=xxx>\n"
                    "            Fn: SNMP Trap IP Address #3 Settings.\n"
                    "            Ex: Send Traps To 192.168.0.32.\n"
                    "            Command: snmp ipaddr3 p=192.168.0.32 [Enter]\n",
        },
        {
            .word = "port1",
            .handler = &COrvlibCLI::Exe_Snmp_Set_PortN_Cmd<0>,
            .parameters = "p=port",
            .manual = "Set trap receiver 1's port.",
            .help = "port1       Parameter: <p=xxx>\n"
                    "            Fn: SNMP Trap Port #1 Settings.\n"
                    "            Ex: Send Traps To Port 162.\n"
                    "            Command: snmp port1 p=162 [Enter]\n",
        },
        {
            .word = "port2",
            .handler = &COrvlibCLI::Exe_Snmp_Set_PortN_Cmd<1>,
            .parameters = "p=port",
            .manual = "Set trap receiver 2's port.",
            .help = "port2       Parameter: <p=xxx>\n"
                    "            Fn: SNMP Trap Port #2 Settings.\n"
                    "            Ex: Send Traps To Port 162.\n"
                    "            Command: snmp port2 p=162 [Enter]\n",
        },
        {
            .word = "port3",
            .handler = &COrvlibCLI::Exe_Snmp_Set_PortN_Cmd<2>,
            .parameters = "p=port",
            .manual = "Set trap receiver 3's port.",
            .help = "port3       Parameter: <p=xxx>\n"
                    "            Fn: SNMP Trap Port #3 Settings.\n"
                    "            Ex: Send Traps To Port 162.\n"
                    "            Command: snmp port3 p=162 [Enter]\n",
        },
        {
            .word = "community",
            .handler = &COrvlibCLI::Exe_Snmp_Set_Community_Cmd,
            .parameters = "p=text",
            .manual = "Set the community string;\n"
                      ".B NULL\n"
                      "clears it.",
            .help = "community   Parameter: <p=xxx>\n"
                    "            Fn: SNMP Community String Settings.\n"
                    "            Ex: Set The Community To public.\n"
                    "            Command: snmp community p=public [Enter]\n"
                    "            Note: Use The Value \"NULL\" To Clear The Field Of Community.\n",
        },
        {
            .word = "contact",
            .handler = &COrvlibCLI::Exe_Snmp_Set_Contact_Cmd,
            .parameters = "p=text",
            .manual = "Set the system contact;\n"
                      ".B NULL\n"
                      "clears it.",
            .help = "contact     Parameter: <p=xxx>\n"
                    "            Fn: SNMP System Contact Settings.\n"
                    "            Ex: Set The Contact To admin@example.com.\n"
                    "            Command: snmp contact p=admin@example.com [Enter]\n"
                    "            Note: Use The Value \"NULL\" To Clear The Field Of Contact.\n",
        },
        {
            .word = "name",
            .handler = &COrvlibCLI::Exe_Snmp_Set_Name_Cmd,
            .parameters = "p=text",
            .manual = "Set the system name;\n"
                      ".B NULL\n"
                      "clears it.",
            .help = "name        Parameter: <p=xxx>\n"
                    "            Fn: SNMP System Name Settings.\n"
                    "            Ex: Set The System Name To Raid01.\n"
                    "            Command: snmp name p=Raid01 [Enter]\n"
                    "            Note: Use The Value \"NULL\" To Clear The Field Of Name.\n",
        },
        {
            .word = "location",
            .handler = &COrvlibCLI::Exe_Snmp_Set_Location_Cmd,
            .parameters = "p=text",
            .manual = "Set the system location;\n"
                      ".B NULL\n"
                      "clears it.",
            .help = "location    Parameter: <p=xxx>\n"
                    "            Fn: SNMP System Location Settings.\n"
                    "            Ex: Set The System Location To Room2.\n"
                    "            Command: snmp location p=Room2 [Enter]\n"
                    "            Note: Use The Value \"NULL\" To Clear The Field Of Location.\n",
        },
        {
            .word = "evtlevel",
            .handler = &COrvlibCLI::Exe_Snmp_Set_EvtLevel_Cmd,
            .parameters = "p=N",
            .manual = "Events that send a trap: 0 none, 1 urgent, 2 serious, 3 warning, 4 information.",
            .help = "evtlevel    Parameter: <p=0(Disabled) | 1(Urgent) | 2(Serious) | 3(Warning) |\n"
                    "                        4(Information)>\n"
                    "            Fn: SNMP Trap Event Level Settings.\n"
                    "            Ex: Send Traps For Urgent Events.\n"
                    "            Command: snmp evtlevel p=1 [Enter]\n",
        },
        {
            .word = "info",
            .handler = &COrvlibCLI::Exe_SNMP_Info_Cmd,
            .parameters = "",
            .manual = "Show the SNMP settings.",
            .help = "info        Parameter: None.\n"
                    "            Fn: Display The SNMP Settings.\n"
                    "            Command: snmp info [Enter]\n",
        },
    };
    return subCommands;
}

// Same dispatch route as rsf, but with the Network variant.
int COrvlibCLI::ExeSNMPCmd(int argc, char **argv)
{
    const CommandDispatch dispatch{"snmp", DispatchVariant::Network, SnmpSubCommands(),
                                   &COrvlibCLI::Display_SNMP_CMD_Help};
    return RunCommandDispatch(dispatch, argc, argv);
}

// trap is the 0-based receiver index. The p= text is passed unparsed, and any check of its form
// comes only through the library status.
int COrvlibCLI::Exe_Snmp_Set_IpAddr_Cmd(unsigned int trap, int argc, char **argv)
{
    // Zero-filled, with room for a word of kMaxWordLength characters plus a terminator.
    char address[kMaxWordLength + 1] = {};
    if (!GetArgStringValue(argc, argv, "p=", address)) {
        return RefuseWithUsage(kInvalidParameter);
    }
    return ReportStatus(OrvSetSnmpTrapIp(trap, address));
}

// A missing or non-numeric p= is refused with usage. A value over 16 bits wraps, so p=65698 is
// sent as 162.
int COrvlibCLI::Exe_Snmp_Set_Port_Cmd(unsigned int trap, int argc, char **argv)
{
    int32_t port = 0;
    if (!GetArgIntValue(argc, argv, "p=", port)) {
        return RefuseWithUsage(kInvalidParameter);
    }
    // The port is its low 16 bits, as the field holds.
    return ReportStatus(OrvSetSnmpTrapPort(trap, static_cast<unsigned short>(port)));
}

// Clears the whole field first, so "NULL" or a short value leaves every later byte zero. It fails
// only when p= is absent; an empty value after p= is accepted and clears the field.
bool COrvlibCLI::ReadSnmpText(int argc, char **argv, char (&field)[ORV_SNMP_TEXT_SIZE + 1])
{
    std::memset(field, 0, sizeof(field));
    const int index = FoundTargetArg(argc, argv, "p=");
    if (index < 0) {
        return false;
    }
    // Skips the two characters of "p=", which assumes the found argument begins with that key.
    const char *value = argv[index] + 2;
    // The comparison ignores case, so null and Null also clear the field.
    if (strcasecmp(value, "NULL") != 0) {
        // The first 32 characters; the extra byte keeps the field terminated.
        std::memcpy(field, value, strnlen(value, ORV_SNMP_TEXT_SIZE));
    }
    return true;
}

// The four text setters differ only in the library call; ReadSnmpText does all the reading and
// clearing.
int COrvlibCLI::Exe_Snmp_Set_Community_Cmd(int argc, char **argv)
{
    // Left uninitialised on purpose, because ReadSnmpText zeroes it before any return.
    char text[ORV_SNMP_TEXT_SIZE + 1];
    if (!ReadSnmpText(argc, argv, text)) {
        return RefuseWithUsage(kInvalidParameter);
    }
    return ReportStatus(OrvSetSnmpCommunity(text));
}

int COrvlibCLI::Exe_Snmp_Set_Name_Cmd(int argc, char **argv)
{
    char text[ORV_SNMP_TEXT_SIZE + 1];
    if (!ReadSnmpText(argc, argv, text)) {
        return RefuseWithUsage(kInvalidParameter);
    }
    return ReportStatus(OrvSetSnmpName(text));
}

int COrvlibCLI::Exe_Snmp_Set_Contact_Cmd(int argc, char **argv)
{
    char text[ORV_SNMP_TEXT_SIZE + 1];
    if (!ReadSnmpText(argc, argv, text)) {
        return RefuseWithUsage(kInvalidParameter);
    }
    return ReportStatus(OrvSetSnmpContact(text));
}

int COrvlibCLI::Exe_Snmp_Set_Location_Cmd(int argc, char **argv)
{
    char text[ORV_SNMP_TEXT_SIZE + 1];
    if (!ReadSnmpText(argc, argv, text)) {
        return RefuseWithUsage(kInvalidParameter);
    }
    return ReportStatus(OrvSetSnmpLocation(text));
}

// The presence check comes first so a missing p= gets the usage refusal. ReadRangedInt then
// handles the range 0 to ORV_NOTIFY_LEVELS-1 with its own message, and this method only returns 1.
int COrvlibCLI::Exe_Snmp_Set_EvtLevel_Cmd(int argc, char **argv)
{
    // Single byte, wide enough for the level passed to the library.
    uint8_t level = 0;
    if (FoundTargetArg(argc, argv, "p=") < 0) {
        return RefuseWithUsage(kInvalidParameter);
    }
    if (!ReadRangedInt(argc, argv, "p=", 0, ORV_NOTIFY_LEVELS - 1, kInvalidParameter, level)) {
        return 1;
    }
    return ReportStatus(OrvSetSnmpEvtLevel(level));
}

// Zeroes the config before the read. On failure it prints nothing and only reports the status.
// With networking present it shows traps, system strings and event level; otherwise it shows the
// community alone.
int COrvlibCLI::Exe_SNMP_Info_Cmd(int, char **)
{
    _SNMP_CONFIG config;
    std::memset(&config, 0, sizeof(config));
    const unsigned int status = OrvGetSnmpInfo(&config);
    if (status == ORV_SUCCESS) {
        // Formatted once because both branches print it.
        const std::string community = ShownText(config.scCommunity, sizeof(config.scCommunity));
        Output("The SNMP Information\n");
        Output("%s", kSnmpRule);
        // Uses the cached system info and does not query the controller again.
        if (GetCachedSysInfo().gsiHasNetwork != 0) {
            Output("[SNMP Trap Configurations]\n");
            for (int i = 0; i < ORV_SNMP_TRAPS; ++i) {
                const uint8_t *ip = config.scTrapIp[i];
                // %-3d left-aligns each octet in three columns, so the address keeps a fixed width
                // across rows.
                Output("  SNMP Trap IP Address #%d : %-3d.%-3d.%-3d.%-3d   port: %d\n", i + 1, ip[0], ip[1], ip[2],
                       ip[3], config.scTrapPort[i]);
            }
            Output("[SNMP System Configurations]\n");
            Output("  Community               : %s\n", community.c_str());
            Output("  sysContact.0            : %s\n", ShownText(config.scContact, sizeof(config.scContact)).c_str());
            Output("  sysName.0               : %s\n", ShownText(config.scName, sizeof(config.scName)).c_str());
            Output("  sysLocation.0           : %s\n", ShownText(config.scLocation, sizeof(config.scLocation)).c_str());
            Output("[SNMP Trap Notification Configurations]\n");
            // A level beyond the names is shown as unknown rather than read past them.
            if (config.scEventLevel < std::size(szEvtLevelStr)) {
                Output("  Event Notification      : %s\n", szEvtLevelStr[config.scEventLevel]);
            } else {
                Output("  Event Notification      : %s\n", "Unknown");
            }
        } else {
            Output("[SNMP System Configurations]\n");
            Output("  Community               : %s\n", community.c_str());
        }
        Output("%s", kSnmpRule);
    }
    return ReportStatus(status);
}

void COrvlibCLI::Display_SNMP_CMD_Help()
{
    // Same help printer as rsf, with width 79 and the final flag cleared.
    PrintSubCommandHelp("snmp", SnmpSubCommands(), 79, false);
}
