// The snmp command word: up to three trap receivers with their ports, the
// community, the MIB-II system strings and the trap event level.
#include <strings.h>

#include <cstring>
#include <iterator>
#include <string>

#include "commands/COrvlibCLI.h"
#include "console/ParameterReaders.h"

namespace {

const char kInvalidParameter[] = "Invalid Parameter.";
const char kSnmpRule[] = "===========================================================================\n";  // 75

const char *const szEvtLevelStr[] = {
    "Disable SNMP Trap",          "Urgent Error Notification", "Serious Error Notification",
    "Warning Error Notification", "Information Notification",  "Notification For No Event",
};

}  // namespace

std::span<const COrvlibCLI::SubCommand> COrvlibCLI::SnmpSubCommands()
{
    static const SubCommand subCommands[] = {
        {"ipaddr1", &COrvlibCLI::Exe_Snmp_Set_IpAddrN_Cmd<0>},  {"ipaddr2", &COrvlibCLI::Exe_Snmp_Set_IpAddrN_Cmd<1>},
        {"ipaddr3", &COrvlibCLI::Exe_Snmp_Set_IpAddrN_Cmd<2>},  {"port1", &COrvlibCLI::Exe_Snmp_Set_PortN_Cmd<0>},
        {"port2", &COrvlibCLI::Exe_Snmp_Set_PortN_Cmd<1>},      {"port3", &COrvlibCLI::Exe_Snmp_Set_PortN_Cmd<2>},
        {"community", &COrvlibCLI::Exe_Snmp_Set_Community_Cmd}, {"name", &COrvlibCLI::Exe_Snmp_Set_Name_Cmd},
        {"contact", &COrvlibCLI::Exe_Snmp_Set_Contact_Cmd},     {"location", &COrvlibCLI::Exe_Snmp_Set_Location_Cmd},
        {"evtlevel", &COrvlibCLI::Exe_Snmp_Set_EvtLevel_Cmd},   {"info", &COrvlibCLI::Exe_SNMP_Info_Cmd},
    };
    return subCommands;
}

int COrvlibCLI::ExeSNMPCmd(int argc, char **argv)
{
    const CommandDispatch dispatch{"snmp", DispatchVariant::Network, SnmpSubCommands(),
                                   &COrvlibCLI::Display_SNMP_CMD_Help};
    return RunCommandDispatch(dispatch, argc, argv);
}

int COrvlibCLI::Exe_Snmp_Set_IpAddr_Cmd(unsigned int trap, int argc, char **argv)
{
    char address[kMaxWordLength + 1] = {};
    if (!GetArgStringValue(argc, argv, "p=", address)) {
        return RefuseWithUsage(kInvalidParameter);
    }
    return ReportStatus(OrvSetSnmpTrapIp(trap, address));
}

int COrvlibCLI::Exe_Snmp_Set_Port_Cmd(unsigned int trap, int argc, char **argv)
{
    int32_t port = 0;
    if (!GetArgIntValue(argc, argv, "p=", port)) {
        return RefuseWithUsage(kInvalidParameter);
    }
    // The port is its low 16 bits, as the field holds.
    return ReportStatus(OrvSetSnmpTrapPort(trap, static_cast<unsigned short>(port)));
}

bool COrvlibCLI::ReadSnmpText(int argc, char **argv, char (&field)[ORV_SNMP_TEXT_SIZE + 1])
{
    std::memset(field, 0, sizeof(field));
    const int index = FoundTargetArg(argc, argv, "p=");
    if (index < 0) {
        return false;
    }
    const char *value = argv[index] + 2;
    if (strcasecmp(value, "NULL") != 0) {
        // The first 32 characters; the extra byte keeps the field terminated.
        std::memcpy(field, value, strnlen(value, ORV_SNMP_TEXT_SIZE));
    }
    return true;
}

int COrvlibCLI::Exe_Snmp_Set_Community_Cmd(int argc, char **argv)
{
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

int COrvlibCLI::Exe_Snmp_Set_EvtLevel_Cmd(int argc, char **argv)
{
    uint8_t level = 0;
    if (FoundTargetArg(argc, argv, "p=") < 0) {
        return RefuseWithUsage(kInvalidParameter);
    }
    if (!ReadRangedInt(argc, argv, "p=", 0, ORV_NOTIFY_LEVELS - 1, kInvalidParameter, level)) {
        return 1;
    }
    return ReportStatus(OrvSetSnmpEvtLevel(level));
}

int COrvlibCLI::Exe_SNMP_Info_Cmd(int, char **)
{
    _SNMP_CONFIG config;
    std::memset(&config, 0, sizeof(config));
    const unsigned int status = OrvGetSnmpInfo(&config);
    if (status == ORV_SUCCESS) {
        const std::string community = ShownText(config.scCommunity, sizeof(config.scCommunity));
        Output("The SNMP Information\n");
        Output("%s", kSnmpRule);
        if (GetCachedSysInfo().gsiHasNetwork != 0) {
            Output("[SNMP Trap Configurations]\n");
            for (int i = 0; i < ORV_SNMP_TRAPS; ++i) {
                const uint8_t *ip = config.scTrapIp[i];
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
    static const char *const lines[] = {
        "",
        "Sub-Command & Parameters Of [ snmp ]",
        "Sub-Command Description",
        "===============================================================================",
        "ipaddr1     Parameter: <p=xxx>",
        "            Fn: SNMP Trap IP Address #1 Settings.",
        "            Ex: Send Traps To 192.168.0.30.",
        "            Command: snmp ipaddr1 p=192.168.0.30 [Enter]",
        "",
        "ipaddr2     Parameter: <p=xxx>",
        "            Fn: SNMP Trap IP Address #2 Settings.",
        "            Ex: Send Traps To 192.168.0.31.",
        "            Command: snmp ipaddr2 p=192.168.0.31 [Enter]",
        "",
        "ipaddr3     Parameter: <p=xxx>",
        "            Fn: SNMP Trap IP Address #3 Settings.",
        "            Ex: Send Traps To 192.168.0.32.",
        "            Command: snmp ipaddr3 p=192.168.0.32 [Enter]",
        "",
        "port1       Parameter: <p=xxx>",
        "            Fn: SNMP Trap Port #1 Settings.",
        "            Ex: Send Traps To Port 162.",
        "            Command: snmp port1 p=162 [Enter]",
        "",
        "port2       Parameter: <p=xxx>",
        "            Fn: SNMP Trap Port #2 Settings.",
        "            Ex: Send Traps To Port 162.",
        "            Command: snmp port2 p=162 [Enter]",
        "",
        "port3       Parameter: <p=xxx>",
        "            Fn: SNMP Trap Port #3 Settings.",
        "            Ex: Send Traps To Port 162.",
        "            Command: snmp port3 p=162 [Enter]",
        "",
        "community   Parameter: <p=xxx>",
        "            Fn: SNMP Community String Settings.",
        "            Ex: Set The Community To public.",
        "            Command: snmp community p=public [Enter]",
        "            Note: Use The Value \"NULL\" To Clear The Field Of Community.",
        "",
        "contact     Parameter: <p=xxx>",
        "            Fn: SNMP System Contact Settings.",
        "            Ex: Set The Contact To admin@example.com.",
        "            Command: snmp contact p=admin@example.com [Enter]",
        "            Note: Use The Value \"NULL\" To Clear The Field Of Contact.",
        "",
        "name        Parameter: <p=xxx>",
        "            Fn: SNMP System Name Settings.",
        "            Ex: Set The System Name To Raid01.",
        "            Command: snmp name p=Raid01 [Enter]",
        "            Note: Use The Value \"NULL\" To Clear The Field Of Name.",
        "",
        "location    Parameter: <p=xxx>",
        "            Fn: SNMP System Location Settings.",
        "            Ex: Set The System Location To Room2.",
        "            Command: snmp location p=Room2 [Enter]",
        "            Note: Use The Value \"NULL\" To Clear The Field Of Location.",
        "",
        "evtlevel    Parameter: <p=0(Disabled) | 1(Urgent) | 2(Serious) | 3(Warning) |",
        "                        4(Information)>",
        "            Fn: SNMP Trap Event Level Settings.",
        "            Ex: Send Traps For Urgent Events.",
        "            Command: snmp evtlevel p=1 [Enter]",
        "",
        "info        Parameter: None.",
        "            Fn: Display The SNMP Settings.",
        "            Command: snmp info [Enter]",
        "===============================================================================",
    };
    for (const char *line : lines) {
        Output("%s\n", line);
    }
}
