/*
 * Runs the shell in one of two modes: the prompt loop reads lines from input_ (through the line
 * editor when one opens on standard input), and the argument mode rebuilds one line from argv
 * after removing the controller selection. Both modes hand the line to cmdParser, which splits it
 * into words and maps the first word to a category code. Dispatch then runs either the shell's own
 * main, exit or set command, or the current controller's handler for that code. pCmdLine is the
 * one buffer both modes fill, cleared before each fill, and nCurrentUseCtrlNumber, 0-based with -1
 * for none, picks the controller.
 */
#include "shell/CCLI.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "console/CUtility.h"
#include "console/CategoryTable.h"
#include "shell/LineEditor.h"

// The single shell the program's entry point drives; as a global, its controller set and current
// number last for the whole process.
CCLI g_cli;

namespace {

const char kMainRule[] = "----------------------------------------";
const char kHelpRule[] = "==========================================================";

// Why a line could not be split into words, for the user.
const char *SplitRefusal(CUtility::SplitResult result)
{
    return result == CUtility::SplitResult::TooManyWords ? "Too Many Parameters (At Most 30 Words)."
                                                         : "Parameter Too Long (At Most 511 Characters).";
}

}  // namespace

// The buffer is value-initialized to kCmdLineSize zero bytes, so it reads as an empty string
// before the first line.
CCLI::CCLI() : pCmdLine(new char[kCmdLineSize]()) {}

CCLI::~CCLI()
{
    delete[] pCmdLine;
}

COrvlibCLI *CCLI::CurrentController()
{
    // Null when nothing is selected (-1) or the number is past the set's end; Dispatch turns null
    // into a refusal.
    if (nCurrentUseCtrlNumber < 0 || nCurrentUseCtrlNumber >= CtrlSet.GetCtrlCount()) {
        return nullptr;
    }
    return CtrlSet.at(nCurrentUseCtrlNumber);
}

CCLI::LineRead CCLI::ReadEditedLine()
{
    std::string line;
    // The editor's end of input becomes Interrupted, which the prompt loop answers with a fresh
    // prompt; its interrupt becomes Abandoned, which drops the line; a hang-up becomes EndOfInput
    // and ends the loop.
    switch (editor_->ReadLine(line)) {
    case CLineEditor::Result::EndOfInput:
        return LineRead::Interrupted;
    case CLineEditor::Result::Interrupted:
        return LineRead::Abandoned;
    case CLineEditor::Result::HungUp:
        return LineRead::EndOfInput;
    case CLineEditor::Result::Line:
        break;
    }
    // The buffer holds the line as a read from a file would: its line end stays when it fits.
    const size_t length = line.size() - (line.back() == '\n' ? 1 : 0);
    if (length > kCmdLineSize - 1) {
        return LineRead::TooLong;
    }
    // Checked over the whole line so that a NUL cannot cut the words short once the buffer is read
    // as a C string.
    if (line.find('\0') != std::string::npos) {
        return LineRead::HoldsNul;
    }
    memcpy(pCmdLine, line.data(), std::min(line.size(), kCmdLineSize - 1));
    return LineRead::Line;
}

CCLI::LineRead CCLI::ReadCommandLine()
{
    // Cleared first so bytes of a longer earlier line never trail this one, and so the buffer
    // stays NUL-terminated, since at most kCmdLineSize - 1 bytes are written.
    memset(pCmdLine, 0, kCmdLineSize);
    if (editor_ != nullptr) {
        return ReadEditedLine();
    }
    // Resets the stream's end-of-file flag, so after the end-of-input key at a terminal the next
    // read waits for input instead of returning EOF at once.
    clearerr(input_);
    int next = fgetc(input_);
    if (next == EOF) {
        // A terminal's end-of-input key only ends this read; a pipe or file at its end, or a
        // terminal that has gone away, ends the session.
        bool terminal = isatty(fileno(input_)) != 0;
        return terminal && !ferror(input_) ? LineRead::Interrupted : LineRead::EndOfInput;
    }
    // The line is measured in bytes as read: a NUL byte must not hide the rest of it from the
    // length limit, nor from the user who would see only the words before it run.
    size_t length = 0;  // bytes before the line end
    bool nul = false;
    // Reads up to the line end even past the buffer, so the tail of an over-long line is consumed
    // here rather than read as the next command; a last line ended by EOF still counts as a line.
    for (; next != EOF && next != '\n'; next = fgetc(input_)) {
        // Bytes past index 2046 are counted but not stored: 2050 bytes store 2047 and leave length
        // 2050 for the check below.
        if (length < kCmdLineSize - 1) {
            pCmdLine[length] = static_cast<char>(next);
        }
        nul = nul || next == '\0';
        ++length;
    }
    if (length > kCmdLineSize - 1) {
        // Executing the pieces of an over-long line as commands of their own could run
        // something the user never typed, so the whole line is dropped.
        return LineRead::TooLong;
    }
    if (nul) {
        return LineRead::HoldsNul;
    }
    // The '\n' is kept only when room remains, so a line of exactly 2047 bytes is stored without
    // it.
    if (next == '\n' && length < kCmdLineSize - 1) {
        pCmdLine[length] = '\n';
    }
    return LineRead::Line;
}

int CCLI::RunAsInteractiveMode(int, char **)
{
    if (CtrlSet.GetCtrlCount() > 0) {
        nCurrentUseCtrlNumber = 0;
    }
    // ExeMAINCmd gives kLeaveShell when the set is empty, so without controllers the prompt never
    // opens.
    if (ExeMAINCmd(0, nullptr) == kLeaveShell) {
        return kLeaveShell;
    }
    // Line editing is tried only for standard input; when Open fails, the editor is dropped and
    // the loop falls back to fgetc, printing the prompt itself.
    if (input_ == stdin) {
        editor_ = std::make_unique<CLineEditor>();
        if (!editor_->Open("orvcli", "CLI> ", CLineEditor::DefaultHistoryPath())) {
            editor_.reset();
        }
    }
    for (;;) {
        if (editor_ == nullptr) {
            CUtility::Output("CLI> ");
        }
        LineRead read = ReadCommandLine();
        // Only EndOfInput ends the session; Interrupted and Abandoned start a new prompt without
        // running anything.
        if (read == LineRead::EndOfInput) {
            CUtility::Output("\n");
            break;
        }
        if (read == LineRead::Interrupted) {
            CUtility::Output("\n\n");
            continue;
        }
        if (read == LineRead::Abandoned) {
            continue;
        }
        // A refused line runs nothing: its error is printed and the loop goes on.
        if (read == LineRead::TooLong) {
            CUtility::ErrMsg("Command Line Too Long (At Most %zu Characters).", kCmdLineSize - 1);
        } else if (read == LineRead::HoldsNul) {
            CUtility::ErrMsg("Command Line Holds A NUL Character.");
        } else if (pCmdLine[0] != '\0') {
            // A controller that timed out during an earlier command gets its full time limit again.
            for (int i = 0; i < CtrlSet.GetCtrlCount(); ++i) {
                CtrlSet.at(i)->OrvClearTimedOut();
            }
            // A line of only '\n' reaches cmdParser, which finds no words and returns 1 silently;
            // kLeaveShell from exit ends the loop.
            int result = cmdParser(pCmdLine);
            if (result == kLeaveShell) {
                break;
            }
            if (result == kUnknownCommand) {
                CUtility::ErrMsg("Invalid Command.");
            }
        }
        CUtility::Output("\n");
    }
    // Always kLeaveShell, whether the loop ended by exit or by end of input.
    return kLeaveShell;
}

// The selection word is curctrl= or, only when that is absent, ctrl=; its value names a controller
// by IPv4 address, which appends a network controller and selects it, or by 1-based number.
// Returns 0 to go on and 1 after printing a refusal; byAddress tells RebuildCommandLine to drop
// port= as well.
int CCLI::SelectController(int argc, char **argv, bool &byAddress)
{
    byAddress = false;
    int keyIndex = CUtility::FoundTargetArg(argc, argv, "curctrl=");
    const char *key = "curctrl=";
    if (keyIndex < 0) {
        keyIndex = CUtility::FoundTargetArg(argc, argv, "ctrl=");
        key = "ctrl=";
    }
    std::string value = keyIndex < 0 ? "" : argv[keyIndex] + strlen(key);
    if (!value.empty()) {
        in_addr_t address = inet_addr(value.c_str());
        if (value.size() > 6 && address != INADDR_NONE && address != 0) {
            uint16_t port = 0;
            if (!ReadNetworkPort(argc, argv, port)) {
                return 1;
            }
            if (AddEthernetCtrl(value.c_str(), port) != 0) {
                CUtility::ErrMsg("Invalid Controller#.");
                return 1;
            }
            nCurrentUseCtrlNumber = CtrlSet.GetCtrlCount() - 1;
            byAddress = true;
            return 0;
        }
    }
    // Checked only after the address path, since naming an address works with an empty set.
    if (CtrlSet.GetCtrlCount() == 0) {
        CUtility::ErrMsg("No Controller(s) Found.");
        return 1;
    }
    int32_t number = 0;
    // When neither key gives a number the selection stays as it was; with three controllers,
    // curctrl=3 selects index 2 and curctrl=4 is refused.
    if (CUtility::GetArgIntValue(argc, argv, "curctrl=", number) ||
        CUtility::GetArgIntValue(argc, argv, "ctrl=", number)) {
        if (number < 1 || number > CtrlSet.GetCtrlCount()) {
            CUtility::ErrMsg("Invalid Controller#.");
            return 1;
        }
        nCurrentUseCtrlNumber = number - 1;
    }
    return 0;
}

// Joins every argument after the program name, each followed by a space, leaving out the first
// curctrl= (or ctrl=) word and, for an address, the first port= word: "orvcli curctrl=2 rsf -h"
// gives "rsf -h ". Returns false, with the buffer left empty, when the result needs kCmdLineSize
// bytes or more.
bool CCLI::RebuildCommandLine(int argc, char **argv, bool byAddress)
{
    int dropped = CUtility::FoundTargetArg(argc, argv, "curctrl=");
    if (dropped < 0) {
        dropped = CUtility::FoundTargetArg(argc, argv, "ctrl=");
    }
    // The port that reached a controller by address belongs to the selection, not to the
    // command: left in, it would become the command word of "curctrl=<address> port=<p> main".
    int portWord = byAddress ? CUtility::FoundTargetArg(argc, argv, "port=") : -1;
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i != dropped && i != portWord) {
            line += argv[i];
            line += ' ';
        }
    }
    memset(pCmdLine, 0, kCmdLineSize);
    // A length below kCmdLineSize leaves at least one zero byte after the copy, so pCmdLine stays
    // terminated.
    if (line.size() >= kCmdLineSize) {
        return false;
    }
    memcpy(pCmdLine, line.data(), line.size());
    return true;
}

int CCLI::RunAsNonInteractiveMode(int argc, char **argv)
{
    bool byAddress = false;
    int selected = SelectController(argc, argv, byAddress);
    if (selected != 0) {
        return selected;
    }
    if (!RebuildCommandLine(argc, argv, byAddress)) {
        CUtility::ErrMsg("Command Line Too Long (At Most %zu Characters).", kCmdLineSize - 1);
        return 1;
    }
    int result = cmdParser(pCmdLine);
    if (result == kUnknownCommand) {
        CUtility::ErrMsg("Invalid Command.");
    }
    // The command's result becomes the process status, kUnknownCommand included.
    return result;
}

int CCLI::cmdParser(const char *line)
{
    std::vector<std::string> words;
    words.reserve(CUtility::kMaxWords);
    int count = 0;
    CUtility::SplitResult split = CUtility::SeparateToIndividualArgument(count, words, line);
    if (split != CUtility::SplitResult::Ok) {
        CUtility::ErrMsg("%s", SplitRefusal(split));
        return 1;
    }
    // A blank line runs nothing and gives 1 without a message.
    if (count == 0) {
        return 1;
    }
    // The handlers take argv-style pointers into the word strings, ended by a null; words must
    // stay unchanged until Dispatch returns, since the pointers point into their buffers.
    std::vector<char *> argv;
    for (std::string &word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    int code = CUtility::getCatCode(argv[0]);
    if (code < 0) {
        return kUnknownCommand;
    }
    // The command word is dropped: "rsf -h" reaches its handler as argc 1, argv {"-h", null}.
    return Dispatch(code, count - 1, argv.data() + 1);
}

int CCLI::Dispatch(int code, int argc, char **argv)
{
    // main, exit and set run without a controller; every other code needs a current one and is
    // refused with 1 when there is none.
    switch (code) {
    case CAT_MAIN:
        return ExeMAINCmd(argc, argv);
    case CAT_EXIT:
        return ExeExitCmd(argc, argv);
    case CAT_SET:
        return ExeSETCmd(argc, argv);
    default:
        break;
    }
    COrvlibCLI *controller = CurrentController();
    if (controller == nullptr) {
        CUtility::ErrMsg("No Controller(s) Found.");
        return 1;
    }
    switch (code) {
    case CAT_TEST:
        return controller->ExeTest(argc, argv);
    case CAT_RSF:
        return controller->ExeRSFCmd(argc, argv);
    case CAT_VSF:
        return controller->ExeVSFCmd(argc, argv);
    case CAT_EVENT:
        return controller->ExeEVENTCmd(argc, argv);
    case CAT_HW:
        return controller->ExeHWCmd(argc, argv);
    case CAT_DISK:
        return controller->ExeDISKCmd(argc, argv);
    case CAT_MAIL:
        return controller->ExeMAILCmd(argc, argv);
    case CAT_SNMP:
        return controller->ExeSNMPCmd(argc, argv);
    case CAT_SYS:
        return controller->ExeSYSCmd(argc, argv);
    case CAT_NET:
        return controller->ExeNETCmd(argc, argv);
    default:
        // Command words whose handlers this build does not have.
        return kUnknownCommand;
    }
}

std::span<const COrvlibCLI::SubCommand> CCLI::CommandTable(const char *command)
{
    // The words without sub-commands have only their own form: Tab completes them and the
    // manual page lists them.
    static const COrvlibCLI::SubCommand mainForm[] = {{
        .word = nullptr,
        .handler = nullptr,
        .manual = "Clear the screen and print the banner, the controller list and the command words.",
    }};
    static const COrvlibCLI::SubCommand exitForm[] = {{
        .word = nullptr,
        .handler = nullptr,
        .manual = "Leave the prompt.",
    }};
    static const COrvlibCLI::SubCommand testForm[] = {{
        .word = nullptr,
        .handler = nullptr,
        .manual = "Read the controller's system information and print nothing; the exit status says\n"
                  "whether the controller answers.",
    }};
    struct TableRow {
        const char *command;
        std::span<const COrvlibCLI::SubCommand> table;
    };
    // The rows are rebuilt on each call, but the three forms above are static, so spans into them
    // stay valid after this returns.
    const TableRow tables[] = {
        {"main", mainForm},
        {"set", SetSubCommands()},
        {"exit", exitForm},
        {"test", testForm},
    };
    for (const TableRow &row : tables) {
        if (strcmp(row.command, command) == 0) {
            return row.table;
        }
    }
    // Every other word is looked up among the controller's own definitions.
    return COrvlibCLI::SubCommandsOf(command);
}

int CCLI::ExeMAINCmd(int argc, char **)
{
    if (argc > 0) {
        CUtility::ErrMsg("Invalid Parameter.");
        return 1;
    }
    CUtility::clearscreen(true);
    CUtility::Output("Orvan RAID Controller Command Line Interface");
    CUtility::Output("\n");
    CUtility::Output("%s, Orvlib: %d", "Orvan CLI, Version: 1.80A", COrvlib::OrvGetLibVersion());
    CUtility::Output(", Date: %s", "Oct 12 2007");
    CUtility::Output("( Linux )");
    CUtility::Output("\n\n\n");
    CUtility::Output("Controllers List\n");
    if (CtrlSet.GetCtrlCount() == 0) {
        CUtility::Output("None.\n");
        CUtility::Output("Error: Please check the (orvmsr & sg) drivers are installed properly.\n");
        // With no controllers the listing stops here, and kLeaveShell keeps the prompt loop from
        // starting.
        return kLeaveShell;
    }
    CUtility::Output("%s\n", kMainRule);
    for (int i = 0; i < CtrlSet.GetCtrlCount(); ++i) {
        COrvlibCLI *controller = CtrlSet.at(i);
        sSYSTEM_INFO info{};
        unsigned int status = controller->OrvGetSysInfo(&info);
        if (status != 0) {
            // The first controller whose system information cannot be read ends the listing with
            // that status's report; controllers after it are not shown.
            return CUtility::ReportStatus(status);
        }
        // One byte longer than the field and zeroed, so the copy is terminated even when the name
        // fills the field.
        char name[sizeof info.gsiControllerName + 1] = {};
        memcpy(name, info.gsiControllerName, sizeof info.gsiControllerName);
        CUtility::MaskControls(name);
        // Numbers are shown 1-based, as curctrl= takes them.
        CUtility::Output("Controller#%02d(%s): %s\n", i + 1, gSourceStr[controller->nSourceType], name);
    }
    CUtility::Output("Current Controller: Controller#%02d\n", nCurrentUseCtrlNumber + 1);
    CUtility::Output("%s\n", kMainRule);
    Display_Main_CMD_Help();
    return 0;
}

int CCLI::ExeExitCmd(int argc, char **)
{
    if (argc > 0) {
        CUtility::ErrMsg("No Addtional Options Required.");
        return 1;
    }
    // In argument mode this -1 is returned as the command's result too.
    return kLeaveShell;
}

void CCLI::Display_Main_CMD_Help()
{
    static const char *const kLines[] = {
        "",
        "CMD     Description",
        kHelpRule,
        "main    Show Command Categories.",
        "set     General Settings.",
        "rsf     RaidSet Functions.",
        "vsf     VolumeSet Functions.",
        "disk    Physical Drive Functions.",
        "sys     System Functions.",
        "net     Ethernet Functions.",
        "event   Event Functions.",
        "hw      Hardware Monitor Functions.",
        "mail    Mail Notification Functions.",
        "snmp    SNMP Functions.",
        "exit\tExit CLI.",
        kHelpRule,
        "Command Format: <CMD> [Sub-Command] [Parameters].",
        "Note: Use <CMD> -h or -help to get details.",
    };
    for (const char *line : kLines) {
        CUtility::Output("%s\n", line);
    }
}
