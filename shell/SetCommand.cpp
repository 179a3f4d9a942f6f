// The set command: choosing the current controller (by number, or by network
// address, which adds one), giving a controller's password, and the
// configuration report (SetCommandSave.cpp).
#include <arpa/inet.h>
#include <strings.h>

#include <cstring>
#include <string>

#include "console/CUtility.h"
#include "shell/CCLI.h"

namespace {

const char kSetUsage[] = "Invalid Parameter. Use \"set -h\" For Details.";
const char kInvalidController[] = "Invalid Controller#.";
// Longest password accepted: GivePassword refuses a 16-character text and takes one of 15.
constexpr size_t kPasswordMax = 15;
// inet_addr also takes a bare number such as "12" as an address, so values shorter than this stay
// controller numbers.
constexpr size_t kShortestAddress = 4;  // "curctrl=123" is a number, "curctrl=1234" an address

// Compared ignoring case, so "-H" and "-HELP" ask for help too.
bool IsHelpWord(const char *word)
{
    return strcasecmp(word, "-h") == 0 || strcasecmp(word, "-help") == 0;
}

// The address of a "curctrl=" (or else "ctrl=") word that names a controller
// on the network; empty when there is none.
std::string NetworkAddress(int argc, char **argv)
{
    // A "curctrl=" word is looked for first; "ctrl=" only counts when there is none.
    const char *key = "curctrl=";
    int index = CUtility::FoundTargetArg(argc, argv, key);
    if (index < 0) {
        key = "ctrl=";
        index = CUtility::FoundTargetArg(argc, argv, key);
    }
    if (index < 0) {
        return "";
    }
    const std::string value = argv[index] + strlen(key);
    const in_addr_t address = inet_addr(value.c_str());
    if (value.size() < kShortestAddress || address == INADDR_NONE || address == 0) {
        return "";
    }
    return value;
}

}  // namespace

// Picks the form of set by the words given: help alone, then a network address in any count of
// words, then one word (a number or a password), then two (savecfg with its folder, or a number
// with a password); anything else gets the usage message.
int CCLI::ExeSETCmd(int argc, char **argv)
{
    // Counted before any controller is added; the address branch counts again after adding.
    const int count = CtrlSet.GetCtrlCount();
    if (argc == 0) {
        return CUtility::RefuseWithUsage(kSetUsage);
    }
    if (argc == 1 && IsHelpWord(argv[0])) {
        Display_Set_CMD_Help();
        return 0;
    }
    const std::string address = NetworkAddress(argc, argv);
    if (!address.empty()) {
        uint16_t port = 0;
        if (!ReadNetworkPort(argc, argv, port)) {
            return 1;
        }
        // A controller that was added lands last in the set, so its zero-based index is the new
        // count minus one.
        if (AddEthernetCtrl(address.c_str(), port) != 0) {
            CUtility::ErrMsg("%s", kInvalidController);
            return 1;
        }
        nCurrentUseCtrlNumber = CtrlSet.GetCtrlCount() - 1;
        return CUtility::ReportStatus(0);
    }
    int32_t number = 0;
    if (argc == 1) {
        if (CUtility::GetArgIntValue(argc, argv, "curctrl=", number) ||
            CUtility::GetArgIntValue(argc, argv, "ctrl=", number)) {
            // Returns 1 without a status report when the number is out of range, ChooseController
            // having printed the error.
            return ChooseController(number, count) ? CUtility::ReportStatus(0) : 1;
        }
        if (CUtility::FoundTargetArg(argc, argv, "password=") >= 0) {
            return GivePassword(argv[0] + strlen("password="));
        }
        return CUtility::RefuseWithUsage(kSetUsage);
    }
    if (argc == 2) {
        if (strcasecmp(argv[0], "savecfg") == 0) {
            // An empty folder would put the reports at the top of the file system ("/Controller01.txt").
            if (CUtility::FoundTargetArg(1, argv + 1, "path=") < 0 || argv[1][strlen("path=")] == '\0') {
                return CUtility::RefuseWithUsage(kSetUsage);
            }
            return SaveConfiguration(argv[1] + strlen("path="));
        }
        // Both a controller number and a password, in either order.
        const int passwordWord = CUtility::FoundTargetArg(argc, argv, "password=");
        // In the two-word form only "curctrl=" names the controller; "ctrl=" is not accepted here.
        if (!CUtility::GetArgIntValue(argc, argv, "curctrl=", number) || passwordWord < 0) {
            return CUtility::RefuseWithUsage(kSetUsage);
        }
        // The controller is made current before the password is given, so the password goes to the
        // newly chosen one; an invalid number stops with nothing changed.
        if (!ChooseController(number, count)) {
            return 1;
        }
        return GivePassword(argv[passwordWord] + strlen("password="));
    }
    return CUtility::RefuseWithUsage(kSetUsage);
}

// Numbers run from 1 to count and are stored zero-based: with two controllers, 2 sets index 1 and
// 3 is refused, leaving the current one unchanged; with none, every number is refused.
bool CCLI::ChooseController(int32_t number, int count)
{
    if (number < 1 || number > count) {
        CUtility::ErrMsg("%s", kInvalidController);
        return false;
    }
    nCurrentUseCtrlNumber = number - 1;
    return true;
}

int CCLI::GivePassword(const char *password)
{
    // Length is checked before looking for a controller, so an overlong password is refused even
    // when no controller exists.
    if (strlen(password) > kPasswordMax) {
        CUtility::ErrMsg("Invalid Password Length.");
        return 1;
    }
    COrvlibCLI *controller = CurrentController();
    if (controller == nullptr) {
        CUtility::ErrMsg("No Controller(s) Found.");
        return 1;
    }
    // The check is given szPassword after SavePassword, not the argument itself; its result
    // becomes the reported status.
    controller->SavePassword(password);
    return CUtility::ReportStatus(controller->OrvChkPassword(controller->szPassword));
}

// Both entries have no handler: ExeSETCmd parses the words itself, and the table supplies the
// parameter lists, the secret key, and the manual and help texts; the entry with no word is the
// bare set form.
std::span<const COrvlibCLI::SubCommand> CCLI::SetSubCommands()
{
    static const COrvlibCLI::SubCommand subCommands[] = {
        {
            .word = nullptr,
            .handler = nullptr,
            .parameters = "[curctrl=N] [password=text]",
            .secretKeys = "password=",
            .manual = "Make controller\n"
                      ".I N\n"
                      "current for the rest of the session, give the password a protected controller\n"
                      "asks for (at most 15 characters), or both.\n"
                      "With an IPv4 address instead of a number, and\n"
                      ".BI port= N\n"
                      "(7890 when absent), the controller at that address is added and made current.",
            .help = "None.       Parameter: <curctrl=xx | password=xxxx>\n"
                    "\n"
                    "            Fn: Set the controller# of currently using.\n"
                    "            Ex: Set the controller 1 to use.\n"
                    "            Command: set curctrl=1 [Enter]\n"
                    "\n"
                    "            Fn: Set the password if password required.\n"
                    "            Ex: Set the password to Secret01.\n"
                    "            Command: set password=Secret01 [Enter]\n",
        },
        {
            .word = "savecfg",
            .handler = nullptr,
            .parameters = "path=folder",
            .manual = "Write a text report of every controller (system information, raid sets, volume\n"
                      "sets, drives, hardware monitor, events) into\n"
                      ".IR folder /Controller nn .txt.\n"
                      "A report replaces the previous one only once it is written whole; a write that\n"
                      "fails (a full disk) keeps the previous report and gives status 4.\n"
                      "A symbolic link on the way to\n"
                      ".I folder\n"
                      "is followed only when it belongs to the user running orvcli or to root.",
            .help = "savecfg     Parameter: <path=<xxx>>.\n"
                    "            Fn: Save All Controller Information Into Disk.\n"
                    "            Ex: Save Information Into Folder \"/cfg\".\n"
                    "            Command: set savecfg path=/cfg [Enter]\n"
                    "            Note: Just Specify A Path Without File Name.\n"
                    "                  CLI Will Automatically Specify The File\n"
                    "                  Name, Named 'Controller<xx>.txt Where\n"
                    "                  <xx> Is The Controller#.\n",
        },
    };
    // The array is static, so the span stays valid after return.
    return subCommands;
}

void CCLI::Display_Set_CMD_Help()
{
    COrvlibCLI::PrintSubCommandHelp("set", SetSubCommands(), 58, false);
}
