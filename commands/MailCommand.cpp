// The mail command word: the SMTP server, its login, the sender and four
// recipients, and the event levels that send a mail.
#include <cstring>
#include <iterator>
#include <string>

#include "commands/COrvlibCLI.h"
#include "console/ParameterReaders.h"

namespace {

const char kInvalidParameter[] = "Invalid Parameter.";
const char kMailRule[] = "===========================================================================\n";  // 75

const char *const szEvtLevelHelpStr[] = {
    "Disable Event Notification", "Urgent Error Notification", "Serious Error Notification",
    "Warning Error Notification", "Information Notification",  "Notification For No Event",
};

// The "p=" integer within [low, high]; prints the refusal.
bool ReadRequiredLevel(int argc, char **argv, int high, uint8_t &value)
{
    if (CUtility::FoundTargetArg(argc, argv, "p=") < 0) {
        CUtility::ErrMsg("%s", kInvalidParameter);
        return false;
    }
    return ReadRangedInt(argc, argv, "p=", 0, high, kInvalidParameter, value);
}

}  // namespace

std::span<const COrvlibCLI::SubCommand> COrvlibCLI::MailSubCommands()
{
    static const SubCommand subCommands[] = {
        {"ipaddr", &COrvlibCLI::Exe_Mail_Set_IpAddr_Cmd},       {"sender", &COrvlibCLI::Exe_Mail_Set_Sender_Cmd},
        {"account", &COrvlibCLI::Exe_Mail_Set_Account_Cmd},     {"mailto1", &COrvlibCLI::Exe_Mail_Set_MailToN_Cmd<1>},
        {"mailto2", &COrvlibCLI::Exe_Mail_Set_MailToN_Cmd<2>},  {"mailto3", &COrvlibCLI::Exe_Mail_Set_MailToN_Cmd<3>},
        {"mailto4", &COrvlibCLI::Exe_Mail_Set_MailToN_Cmd<4>},  {"evtlevel", &COrvlibCLI::Exe_Mail_Set_EvtLevel_Cmd},
        {"noevtfor24h", &COrvlibCLI::Exe_Mail_Set_NoLevel_Cmd}, {"info", &COrvlibCLI::Exe_MAIL_Info_Cmd},
    };
    return subCommands;
}

int COrvlibCLI::ExeMAILCmd(int argc, char **argv)
{
    CommandDispatch dispatch{"mail", DispatchVariant::Mail, MailSubCommands(), &COrvlibCLI::Display_MAIL_CMD_Help};
    dispatch.needsNetworkPort = true;
    return RunCommandDispatch(dispatch, argc, argv);
}

unsigned int COrvlibCLI::ReadMailConfig(_MAIL_CONFIG &config)
{
    std::memset(&config, 0, sizeof(config));
    const unsigned int status = OrvGetMailInfo(&config);
    if (status != ORV_SUCCESS) {
        GuiErrMsg(status);
    }
    return status;
}

int COrvlibCLI::Exe_Mail_Set_IpAddr_Cmd(int argc, char **argv)
{
    char address[kMaxWordLength + 1] = {};
    if (!GetArgStringValue(argc, argv, "p=", address)) {
        return RefuseWithUsage(kInvalidParameter);
    }
    return ReportStatus(OrvSetMailSmtpIp(address));
}

// Sender (0) and recipients (1 to 4): the entry as it is, with the name and
// address given replacing theirs.
static int SetMailEntry(COrvlibCLI &cli, unsigned int index, int argc, char **argv, _MAIL_CONFIG &config)
{
    _MAIL_ADDR entry = index == 0 ? config.mcSender : config.mcMailTo[index - 1];
    if (!ReadClearableText(argc, argv, "name=", entry.maName, sizeof(entry.maName), sizeof(entry.maName),
                           kInvalidParameter) ||
        !ReadClearableText(argc, argv, "addr=", entry.maAddress, sizeof(entry.maAddress), sizeof(entry.maAddress),
                           kInvalidParameter)) {
        return 1;
    }
    return CUtility::ReportStatus(cli.OrvSetMailAddr(index, &entry));
}

int COrvlibCLI::Exe_Mail_Set_Sender_Cmd(int argc, char **argv)
{
    _MAIL_CONFIG config;
    const unsigned int status = ReadMailConfig(config);
    if (status != ORV_SUCCESS) {
        return static_cast<int>(status);
    }
    return SetMailEntry(*this, 0, argc, argv, config);
}

int COrvlibCLI::Exe_Mail_Set_MailTo_Cmd(unsigned int recipient, int argc, char **argv)
{
    _MAIL_CONFIG config;
    const unsigned int status = ReadMailConfig(config);
    if (status != ORV_SUCCESS) {
        return static_cast<int>(status);
    }
    return SetMailEntry(*this, recipient, argc, argv, config);
}

int COrvlibCLI::Exe_Mail_Set_Account_Cmd(int argc, char **argv)
{
    _MAIL_CONFIG config;
    const unsigned int status = ReadMailConfig(config);
    if (status != ORV_SUCCESS) {
        return static_cast<int>(status);
    }
    // One byte more than each field, so both stay terminated; the library
    // takes an account of at most 49 characters and a password of at most 19.
    char account[ORV_MAIL_ACCOUNT_SIZE + 1] = {};
    char password[ORV_MAIL_PASSWORD_SIZE + 1] = {};
    std::memcpy(account, config.mcAccount, sizeof(config.mcAccount));
    std::memcpy(password, config.mcPassword, sizeof(config.mcPassword));
    if (!ReadClearableText(argc, argv, "name=", account, ORV_MAIL_ACCOUNT_SIZE, ORV_MAIL_ACCOUNT_SIZE - 1,
                           kInvalidParameter) ||
        !ReadClearableText(argc, argv, "password=", password, ORV_MAIL_PASSWORD_SIZE, ORV_MAIL_PASSWORD_SIZE - 1,
                           kInvalidParameter)) {
        return 1;
    }
    return ReportStatus(OrvSetMailSmtpLoginAccount(account, password));
}

int COrvlibCLI::Exe_Mail_Set_EvtLevel_Cmd(int argc, char **argv)
{
    uint8_t level = 0;
    if (!ReadRequiredLevel(argc, argv, ORV_NOTIFY_LEVELS - 1, level)) {
        return 1;
    }
    return ReportStatus(OrvSetMailEvtLevel(level));
}

int COrvlibCLI::Exe_Mail_Set_NoLevel_Cmd(int argc, char **argv)
{
    uint8_t on = 0;
    if (!ReadRequiredLevel(argc, argv, 1, on)) {
        return 1;
    }
    return ReportStatus(OrvSetMailNoEvtFor24Hours(on));
}

int COrvlibCLI::Exe_MAIL_Info_Cmd(int, char **)
{
    _MAIL_CONFIG config;
    std::memset(&config, 0, sizeof(config));
    const unsigned int status = OrvGetMailInfo(&config);
    if (status == ORV_SUCCESS) {
        const auto name = [](const _MAIL_ADDR &entry) { return ShownText(entry.maName, sizeof(entry.maName)); };
        const auto address = [](const _MAIL_ADDR &entry) {
            return ShownText(entry.maAddress, sizeof(entry.maAddress));
        };
        Output("Alert By Mail Configuration\n");
        Output("%s", kMailRule);
        Output("[SMTP Server Configuration]\n");
        Output("  SMTP Server IP Address    : %03d.%03d.%03d.%03d\n", config.mcSmtpIp[0], config.mcSmtpIp[1],
               config.mcSmtpIp[2], config.mcSmtpIp[3]);
        Output("[Mail Address Configurations]\n");
        Output("  Sender Name               : %s\n", name(config.mcSender).c_str());
        Output("  Mail Address              : %s\n", address(config.mcSender).c_str());
        Output("  Account                   : %s\n", ShownText(config.mcAccount, sizeof(config.mcAccount)).c_str());
        for (int i = 0; i < ORV_MAIL_RECIPIENTS; ++i) {
            Output("  MailTo Name%d              : %s\n", i + 1, name(config.mcMailTo[i]).c_str());
            Output("  MailTo Address%d           : %s\n", i + 1, address(config.mcMailTo[i]).c_str());
        }
        Output("[Event Notification Configurations]\n");
        // A level beyond the names is shown as unknown rather than read past them.
        if (config.mcEventLevel < std::size(szEvtLevelHelpStr)) {
            Output("  Event Notification Level  : %s\n", szEvtLevelHelpStr[config.mcEventLevel]);
        } else {
            Output("  Event Notification Level  : %s\n", "Unknown");
        }
        Output("  Notification For No Event : %s\n", config.mcNoEventFor24Hours != 0 ? "YES" : "NO");
        Output("%s", kMailRule);
    }
    return ReportStatus(status);
}

void COrvlibCLI::Display_MAIL_CMD_Help()
{
    static const char *const lines[] = {
        "",
        "Sub-Command & Parameters Of [ mail ]",
        "Sub-Command Description",
        "===============================================================================",
        "ipaddr      Parameter: <p=xxx>",
        "            Fn: SMTP Server IP Address Settings.",
        "            Ex: Set The SMTP Server IP Address To 192.168.0.20.",
        "            Command: mail ipaddr p=192.168.0.20 [Enter]",
        "",
        "account     Parameter: [name=<xxx | NULL>] [password=<xxx | NULL>].",
        "            Fn: SMTP Login Account Settings.",
        "            Ex: Set The Account To alerts And The Password To Secret01.",
        "            Command: mail account name=alerts password=Secret01 [Enter]",
        "            Note: Use The Value \"NULL\" To Clear The Field Of Account.",
        "",
        "sender      Parameter: [name=<xxx | NULL>] [addr=<xxx | NULL>].",
        "            Fn: Mail Sender Settings.",
        "            Ex: Set The Sender To Raid01 <raid01@example.com>.",
        "            Command: mail sender name=Raid01 addr=raid01@example.com [Enter]",
        "            Note: Use The Value \"NULL\" To Clear The Field Of Sender.",
        "",
        "mailto1     Parameter: [name=<xxx | NULL>] [addr=<xxx | NULL>].",
        "            Fn: Mail Recipient #1 Settings.",
        "            Ex: Set The Recipient #1 To Admin <admin@example.com>.",
        "            Command: mail mailto1 name=Admin addr=admin@example.com [Enter]",
        "            Note: Use The Value \"NULL\" To Clear The Field Of Mailto1.",
        "",
        "mailto2     Parameter: [name=<xxx | NULL>] [addr=<xxx | NULL>].",
        "            Fn: Mail Recipient #2 Settings.",
        "            Ex: Set The Recipient #2 To Admin <admin@example.com>.",
        "            Command: mail mailto2 name=Admin addr=admin@example.com [Enter]",
        "            Note: Use The Value \"NULL\" To Clear The Field Of Mailto2.",
        "",
        "mailto3     Parameter: [name=<xxx | NULL>] [addr=<xxx | NULL>].",
        "            Fn: Mail Recipient #3 Settings.",
        "            Ex: Set The Recipient #3 To Admin <admin@example.com>.",
        "            Command: mail mailto3 name=Admin addr=admin@example.com [Enter]",
        "            Note: Use The Value \"NULL\" To Clear The Field Of Mailto3.",
        "",
        "mailto4     Parameter: [name=<xxx | NULL>] [addr=<xxx | NULL>].",
        "            Fn: Mail Recipient #4 Settings.",
        "            Ex: Set The Recipient #4 To Admin <admin@example.com>.",
        "            Command: mail mailto4 name=Admin addr=admin@example.com [Enter]",
        "            Note: Use The Value \"NULL\" To Clear The Field Of Mailto4.",
        "",
        "evtlevel    Parameter: <p=0(Disabled) | 1(Urgent) | 2(Serious) | 3(Warning) |",
        "                        4(Information)>",
        "            Fn: Event Notification Level Settings.",
        "            Ex: Send A Mail For Urgent Events.",
        "            Command: mail evtlevel p=1 [Enter]",
        "",
        "noevtfor24h Parameter: <p=0(Disabled) | 1(Enabled)>",
        "            Fn: Notification When No Event Occurred For 24 Hours.",
        "            Ex: Enable The Notification.",
        "            Command: mail noevtfor24h p=1 [Enter]",
        "",
        "info        Parameter: None.",
        "            Fn: Display The Mail Notification Settings.",
        "            Command: mail info [Enter]",
        "===============================================================================",
    };
    for (const char *line : lines) {
        Output("%s\n", line);
    }
}
