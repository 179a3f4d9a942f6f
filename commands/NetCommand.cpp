// The net command word: the controller's on-board network port (DHCP, static
// address, service ports) and its settings screen.
#include <cstdio>
#include <cstring>

#include "commands/COrvlibCLI.h"

namespace {

// Maps each net subcommand to a setter or reader of the controller's on-board network settings,
// dispatched from ExeNETCmd through the table in NetSubCommands. OrvSetDhcpIp takes the DHCP
// switch and an address together. So each of the two handlers using it supplies the half the user
// did not give: the DHCP handler uses the cached address, and the address handler uses the DHCP
// state it has just read. The three port handlers share RunPortSetter's range check.
// Exe_Net_Info_Cmd prints the settings it reads as an aligned, ruled report.
constexpr const char *kInvalidParameter = "Invalid Parameter.";
const char kNetRule[] = "===========================================================================\n";  // 75
// Indexed by niDhcp; the report shows any value above 1 as Unknown rather than reading past these
// two names.
const char *const szDHCPSTAT[] = {"Disabled", "Enabled"};

}  // namespace

std::span<const COrvlibCLI::SubCommand> COrvlibCLI::NetSubCommands()
{
    static const SubCommand subCommands[] = {
        {
            .word = "dhcp",
            .handler = &COrvlibCLI::Exe_Net_SetDHCP_Cmd,
            .parameters = "p=N",
            .manual = "DHCP: 0 disabled, 1 enabled.",
            .help = "dhcp        Parameter: <p=<0(disable)|1(enable)>>\n"
                    "            Fn: DHCP Settings.\n"
                    "            Ex: Enable The DHCP Function.\n"
                    "            Command: net dhcp p=1 [Enter]\n",
        },
        {
            .word = "ipaddr",
            .handler = &COrvlibCLI::Exe_Net_SetIP_Cmd,
            .parameters = "p=address",
            .manual = "Set the port's IPv4 address.",
            .help = "ipaddr      Parameter: <p=xxx>\n"
                    "            Fn: Local IP Address Settings.\n"
                    "            Ex: Set The Local IP Address To 192.168.0.100.\n"
                    "            Command: net ipaddr p=192.168.0.100 [Enter]\n",
        },
        {
            .word = "httpport",
            .handler = &COrvlibCLI::Exe_Net_SetHTTPPort_Cmd,
            .parameters = "p=port",
            .manual = "Set the HTTP port (1 to 65535).",
            .help = "httpport    Parameter: <p=xxx>\n"
                    "            Fn: HTTP Port Number Settings.\n"
                    "            Ex: Set The HTTP Port Number To 80.\n"
                    "            Command: net httpport p=80 [Enter]\n",
        },
        {
            .word = "telnetport",
            .handler = &COrvlibCLI::Exe_Net_SetTelnetPort_Cmd,
            .parameters = "p=port",
            .manual = "Set the Telnet port (1 to 65535).",
            .help = "telnetport  Parameter: <p=xxx>\n"
                    "            Fn: Telnet Port Number Settings.\n"
                    "            Ex: Set The Telnet Port Number To 23.\n"
                    "            Command: net telnetport p=23 [Enter]\n",
        },
        {
            .word = "smtpport",
            .handler = &COrvlibCLI::Exe_Net_SetSMTPPort_Cmd,
            .parameters = "p=port",
            .manual = "Set the SMTP port (1 to 65535).",
            .help = "smtpport    Parameter: <p=xxx>\n"
                    "            Fn: SMTP Port Number Settings.\n"
                    "            Ex: Set The SMTP Port Number To 25.\n"
                    "            Command: net smtpport p=25 [Enter]\n",
        },
        {
            .word = "info",
            .handler = &COrvlibCLI::Exe_Net_Info_Cmd,
            .parameters = "",
            .manual = "Show the network settings.",
            .help = "info        Parameter: None.\n"
                    "            Fn: Display The EtherNet Information.\n"
                    "            Command: net info [Enter]\n",
        },
    };
    return subCommands;
}

int COrvlibCLI::ExeNETCmd(int argc, char **argv)
{
    CommandDispatch dispatch{"net", DispatchVariant::Network, NetSubCommands(), &COrvlibCLI::Display_Net_CMD_Help};
    dispatch.needsNetworkPort = true;
    return RunCommandDispatch(dispatch, argc, argv);
}

int COrvlibCLI::Exe_Net_SetDHCP_Cmd(int argc, char **argv)
{
    int32_t dhcp = 0;
    if (!GetArgIntValue(argc, argv, "p=", dhcp)) {
        return RefuseWithUsage(kInvalidParameter);
    }
    // Switching DHCP also keeps the address in use as the static address.
    const uint8_t *ip = GetCachedSysInfo().gsiIpAddress;
    char address[32];
    std::snprintf(address, sizeof(address), "%d.%d.%d.%d", ip[0], ip[1], ip[2], ip[3]);
    // Only the low byte of p reaches the library, so p=257 is sent as 1.
    return ReportStatus(
        OrvSetDhcpIp(static_cast<unsigned char>(dhcp & 0xFF), reinterpret_cast<unsigned char *>(address)));
}

int COrvlibCLI::Exe_Net_SetIP_Cmd(int argc, char **argv)
{
    _NET_INFO net;
    std::memset(&net, 0, sizeof(net));
    char address[kMaxValueLength + 1] = {};
    // A failed read of the current settings is refused with the same usage message as a missing
    // p=, and nothing is sent.
    if (OrvGetOnBoardNetInfo(&net) != ORV_SUCCESS || !GetArgStringValue(argc, argv, "p=", address)) {
        return RefuseWithUsage(kInvalidParameter);
    }
    // The DHCP state stays as the controller has it; the library checks the address's form.
    return ReportStatus(OrvSetDhcpIp(net.niDhcp, reinterpret_cast<unsigned char *>(address)));
}

int COrvlibCLI::RunPortSetter(int argc, char **argv, uint32_t (COrvlibCLI::*setter)(unsigned short))
{
    int32_t port = 0;
    // Accepting only 1 to 65535 makes the cast to unsigned short lossless; p=0 and p=70000 are
    // both refused. Only this range is checked here, so the 7168..8191 range the report marks as
    // reserved is not refused.
    if (!GetArgIntValue(argc, argv, "p=", port) || port < 1 || port > 65535) {
        return RefuseWithUsage(kInvalidParameter);
    }
    // setter is one of the class's own library wrappers, called on this object through the member
    // pointer.
    return ReportStatus((this->*setter)(static_cast<unsigned short>(port)));
}

int COrvlibCLI::Exe_Net_SetHTTPPort_Cmd(int argc, char **argv)
{
    return RunPortSetter(argc, argv, &COrvlibCLI::OrvSetHTTPPort);
}

int COrvlibCLI::Exe_Net_SetTelnetPort_Cmd(int argc, char **argv)
{
    return RunPortSetter(argc, argv, &COrvlibCLI::OrvSetTelnetPort);
}

int COrvlibCLI::Exe_Net_SetSMTPPort_Cmd(int argc, char **argv)
{
    return RunPortSetter(argc, argv, &COrvlibCLI::OrvSetSMTPPort);
}

int COrvlibCLI::Exe_Net_Info_Cmd(int, char **)
{
    _NET_INFO net;
    std::memset(&net, 0, sizeof(net));
    const uint32_t status = OrvGetOnBoardNetInfo(&net);
    if (status == ORV_SUCCESS) {
        // The lambda takes a reference to a 4-byte array, so it accepts only the four-octet
        // fields. Each label is padded to 43 characters so the colons line up with the other rows.
        auto address = [](const char *label, const uint8_t(&ip)[4]) {
            Output("%s: %d.%d.%d.%d\n", label, ip[0], ip[1], ip[2], ip[3]);
        };
        Output("The EtherNet Information\n");
        Output("%s", kNetRule);
        Output("DHCP                                       : %s\n",
               net.niDhcp < 2 ? szDHCPSTAT[net.niDhcp] : "Unknown");
        address("Local IP Address(Used If DHCP Disabled)    ", net.niLocalIp);
        address("Gateway IP Address(Used If DHCP Disabled)  ", net.niGateway);
        address("Subnet Mask(Used If DHCP Disabled)         ", net.niSubnetMask);
        Output("HTTP Port Number(7168..8191 Is Reserved)   : %d\n", static_cast<int>(net.niHttpPort));
        Output("Telnet Port Number(7168..8191 Is Reserved) : %d\n", static_cast<int>(net.niTelnetPort));
        Output("SMTP Port Number(7168..8191 Is Reserved)   : %d\n", static_cast<int>(net.niSmtpPort));
        address("Current IP Address                         ", net.niCurrentIp);
        const uint8_t *mac = net.niMacAddress;
        // The six MAC bytes print as upper-case hex pairs joined by dashes.
        Output("EtherNet MAC Address                       : %02X-%02X-%02X-%02X-%02X-%02X\n", mac[0], mac[1], mac[2],
               mac[3], mac[4], mac[5]);
        Output("%s", kNetRule);
    }
    return ReportStatus(status);
}

void COrvlibCLI::Display_Net_CMD_Help()
{
    PrintSubCommandHelp("net", NetSubCommands(), 79, false);
}
