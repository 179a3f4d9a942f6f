// The mail command word: the SMTP server, its login, the sender and four
// recipients, and the event levels that send a mail.
#include <cstring>
#include <iterator>
#include <string>

#include "commands/COrvlibCLI.h"
#include "console/ParameterReaders.h"

namespace {

// Maps each mail subcommand to a library setter for the controller's alert-mail settings. The
// sender, recipient and account handlers load the whole configuration through ReadMailConfig,
// overlay only the fields named on the command line, and send back one entry or the login. The IP,
// level and 24-hour handlers send a single value parsed from p=. Exe_MAIL_Info_Cmd reads the same
// configuration and prints it as a ruled report. A handler returns 1 or the usage result when a
// parameter is refused, the status itself when the configuration read fails, and otherwise
// ReportStatus of the setter's result.
const char kInvalidParameter[] = "Invalid Parameter.";
const char kMailRule[] = "===========================================================================\n";  // 75

// The info report indexes this array directly by mcEventLevel, so the order must follow the level
// numbers given in the evtlevel help, 0 for disabled through 4 for information.
const char *const szEvtLevelHelpStr[] = {
    "Disable Event Notification", "Urgent Error Notification", "Serious Error Notification",
    "Warning Error Notification", "Information Notification",  "Notification For No Event",
};

// The "p=" integer within [low, high]; prints the refusal.
bool ReadRequiredLevel(int argc, char **argv, int high, uint8_t &value)
{
    // A line without p= is refused here, before the range read, so the setter is never called with
    // the caller's initial 0.
    if (CUtility::FoundTargetArg(argc, argv, "p=") < 0) {
        CUtility::ErrMsg("%s", kInvalidParameter);
        return false;
    }
    return ReadRangedInt(argc, argv, "p=", 0, high, kInvalidParameter, value);
}

}  // namespace

std::span<const COrvlibCLI::SubCommand> COrvlibCLI::MailSubCommands()
{
    // The mailto entries bind one template handler per recipient number. Several manual texts use
    // a roff ".B" line to set NULL in bold, so their line breaks are part of that markup.
    static const SubCommand subCommands[] = {
        {
            .word = "ipaddr",
            .handler = &COrvlibCLI::Exe_Mail_Set_IpAddr_Cmd,
            .parameters = "p=address",
            .manual = "Set the SMTP server's IPv4 address.",
            .help = "ipaddr      Parameter: <p=xxx>\n"
                    "            Fn: SMTP Server IP Address Settings.\n"
                    "            Ex: Set The SMTP Server IP Address To 192.168.0.20.\n"
                    "            Command: mail ipaddr p=192.168.0.20 [Enter]\n",
        },
        {
            .word = "account",
            .handler = &COrvlibCLI::Exe_Mail_Set_Account_Cmd,
            .parameters = "[name=text] [password=text]",
            .secretKeys = "password=",
            .manual = "Set the SMTP login; the value\n"
                      ".B NULL\n"
                      "clears a field.",
            .help = "account     Parameter: [name=<xxx | NULL>] [password=<xxx | NULL>].\n"
                    "            Fn: SMTP Login Account Settings.\n"
                    "            Ex: Set The Account To alerts And The Password To Secret01.\n"
                    "            Command: mail account name=alerts password=Secret01 [Enter]\n"
                    "            Note: Use The Value \"NULL\" To Clear The Field Of Account.\n",
        },
        {
            .word = "sender",
            .handler = &COrvlibCLI::Exe_Mail_Set_Sender_Cmd,
            .parameters = "[name=text] [addr=address]",
            .manual = "Set the sender; the value\n"
                      ".B NULL\n"
                      "clears a field.",
            .help = "sender      Parameter: [name=<xxx | NULL>] [addr=<xxx | NULL>].\n"
                    "            Fn: Mail Sender Settings.\n"
                    "            Ex: Set The Sender To Raid01 <raid01@example.com>.\n"
                    "            Command: mail sender name=Raid01 addr=raid01@example.com [Enter]\n"
                    "            Note: Use The Value \"NULL\" To Clear The Field Of Sender.\n",
        },
        {
            .word = "mailto1",
            .handler = &COrvlibCLI::Exe_Mail_Set_MailToN_Cmd<1>,
            .parameters = "[name=text] [addr=address]",
            .manual = "Set recipient 1; the value\n"
                      ".B NULL\n"
                      "clears a field.",
            .help = "mailto1     Parameter: [name=<xxx | NULL>] [addr=<xxx | NULL>].\n"
                    "            Fn: Mail Recipient #1 Settings.\n"
                    "            Ex: Set The Recipient #1 To Admin <admin@example.com>.\n"
                    "            Command: mail mailto1 name=Admin addr=admin@example.com [Enter]\n"
                    "            Note: Use The Value \"NULL\" To Clear The Field Of Mailto1.\n",
        },
        {
            .word = "mailto2",
            .handler = &COrvlibCLI::Exe_Mail_Set_MailToN_Cmd<2>,
            .parameters = "[name=text] [addr=address]",
            .manual = "Set recipient 2.",
            .help = "mailto2     Parameter: [name=<xxx | NULL>] [addr=<xxx | NULL>].\n"
                    "            Fn: Mail Recipient #2 Settings.\n"
                    "            Ex: Set The Recipient #2 To Admin <admin@example.com>.\n"
                    "            Command: mail mailto2 name=Admin addr=admin@example.com [Enter]\n"
                    "            Note: Use The Value \"NULL\" To Clear The Field Of Mailto2.\n",
        },
        {
            .word = "mailto3",
            .handler = &COrvlibCLI::Exe_Mail_Set_MailToN_Cmd<3>,
            .parameters = "[name=text] [addr=address]",
            .manual = "Set recipient 3.",
            .help = "mailto3     Parameter: [name=<xxx | NULL>] [addr=<xxx | NULL>].\n"
                    "            Fn: Mail Recipient #3 Settings.\n"
                    "            Ex: Set The Recipient #3 To Admin <admin@example.com>.\n"
                    "            Command: mail mailto3 name=Admin addr=admin@example.com [Enter]\n"
                    "            Note: Use The Value \"NULL\" To Clear The Field Of Mailto3.\n",
        },
        {
            .word = "mailto4",
            .handler = &COrvlibCLI::Exe_Mail_Set_MailToN_Cmd<4>,
            .parameters = "[name=text] [addr=address]",
            .manual = "Set recipient 4.",
            .help = "mailto4     Parameter: [name=<xxx | NULL>] [addr=<xxx | NULL>].\n"
                    "            Fn: Mail Recipient #4 Settings.\n"
                    "            Ex: Set The Recipient #4 To Admin <admin@example.com>.\n"
                    "            Command: mail mailto4 name=Admin addr=admin@example.com [Enter]\n"
                    "            Note: Use The Value \"NULL\" To Clear The Field Of Mailto4.\n",
        },
        {
            .word = "evtlevel",
            .handler = &COrvlibCLI::Exe_Mail_Set_EvtLevel_Cmd,
            .parameters = "p=N",
            .manual = "Events that send a mail: 0 none, 1 urgent, 2 serious, 3 warning, 4 information.",
            .help = "evtlevel    Parameter: <p=0(Disabled) | 1(Urgent) | 2(Serious) | 3(Warning) |\n"
                    "                        4(Information)>\n"
                    "            Fn: Event Notification Level Settings.\n"
                    "            Ex: Send A Mail For Urgent Events.\n"
                    "            Command: mail evtlevel p=1 [Enter]\n",
        },
        {
            .word = "noevtfor24h",
            .handler = &COrvlibCLI::Exe_Mail_Set_NoLevel_Cmd,
            .parameters = "p=N",
            .manual = "Send a mail when no event occurred for 24 hours: 0 disabled, 1 enabled.",
            .help = "noevtfor24h Parameter: <p=0(Disabled) | 1(Enabled)>\n"
                    "            Fn: Notification When No Event Occurred For 24 Hours.\n"
                    "            Ex: Enable The Notification.\n"
                    "            Command: mail noevtfor24h p=1 [Enter]\n",
        },
        {
            .word = "info",
            .handler = &COrvlibCLI::Exe_MAIL_Info_Cmd,
            .parameters = "",
            .manual = "Show the mail settings.",
            .help = "info        Parameter: None.\n"
                    "            Fn: Display The Mail Notification Settings.\n"
                    "            Command: mail info [Enter]\n",
        },
    };
    return subCommands;
}

int COrvlibCLI::ExeMAILCmd(int argc, char **argv)
{
    // This is not const, unlike the single-word commands, because needsNetworkPort is set after
    // construction.
    CommandDispatch dispatch{"mail", DispatchVariant::Mail, MailSubCommands(), &COrvlibCLI::Display_MAIL_CMD_Help};
    dispatch.needsNetworkPort = true;
    return RunCommandDispatch(dispatch, argc, argv);
}

unsigned int COrvlibCLI::ReadMailConfig(_MAIL_CONFIG &config)
{
    // The record is zeroed before the read, so it starts defined whatever the library fills in. On
    // failure the error is printed here, and callers return the status without sending anything.
    std::memset(&config, 0, sizeof(config));
    const unsigned int status = OrvGetMailInfo(&config);
    if (status != ORV_SUCCESS) {
        GuiErrMsg(status);
    }
    return status;
}

int COrvlibCLI::Exe_Mail_Set_IpAddr_Cmd(int argc, char **argv)
{
    // No check of the address's form is made here; only a missing p= is refused, with the usage
    // text.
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
    // The entry is a copy of the stored one, so the record sent back also carries any field not
    // given. Index 3 reads mcMailTo[2], so callers must keep the index within 0 for the sender and
    // 1 to 4 for the recipients.
    _MAIL_ADDR entry = index == 0 ? config.mcSender : config.mcMailTo[index - 1];
    // If either key is refused, nothing is sent: a name that was read successfully is discarded
    // when addr= is refused.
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

// recipient goes straight to SetMailEntry as the index, so 1 selects mcMailTo[0], while 0 would
// address the sender.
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
    // The stored account and password are copied in first, so a key left off the line keeps its
    // current value in the login sent back.
    std::memcpy(account, config.mcAccount, sizeof(config.mcAccount));
    std::memcpy(password, config.mcPassword, sizeof(config.mcPassword));
    // The length limit passed here is one below the field size, whereas SetMailEntry passes the
    // full field size for both its limits.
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
    // The upper bound ORV_NOTIFY_LEVELS - 1 restricts p= to the controller's levels counted from
    // 0.
    if (!ReadRequiredLevel(argc, argv, ORV_NOTIFY_LEVELS - 1, level)) {
        return 1;
    }
    return ReportStatus(OrvSetMailEvtLevel(level));
}

int COrvlibCLI::Exe_Mail_Set_NoLevel_Cmd(int argc, char **argv)
{
    uint8_t on = 0;
    // The same reader with an upper bound of 1 makes this a switch between p=0 and p=1.
    if (!ReadRequiredLevel(argc, argv, 1, on)) {
        return 1;
    }
    return ReportStatus(OrvSetMailNoEvtFor24Hours(on));
}

int COrvlibCLI::Exe_MAIL_Info_Cmd(int, char **)
{
    _MAIL_CONFIG config;
    // The report reads the configuration itself rather than through ReadMailConfig, so a failed
    // read prints no report and is shown only through ReportStatus.
    std::memset(&config, 0, sizeof(config));
    const unsigned int status = OrvGetMailInfo(&config);
    if (status == ORV_SUCCESS) {
        // Names, addresses and the account are passed to ShownText together with their fixed field
        // sizes.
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
        // Recipient numbers print from 1, while mcMailTo is indexed from 0.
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
        // Any non-zero value counts as enabled.
        Output("  Notification For No Event : %s\n", config.mcNoEventFor24Hours != 0 ? "YES" : "NO");
        Output("%s", kMailRule);
    }
    return ReportStatus(status);
}

void COrvlibCLI::Display_MAIL_CMD_Help()
{
    PrintSubCommandHelp("mail", MailSubCommands(), 79, false);
}
