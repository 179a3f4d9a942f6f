// The command catalog (what Tab completes) against the category table, the sub-command tables
// the commands dispatch on and the help texts the commands print.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/CategoryTable.h"
#include "shell/CCLI.h"
#include "shell/CommandCatalog.h"
#include "tests/shell/AnsweringController.h"
#include "tests/support/OutputCapture.h"

namespace {

using Words = std::vector<std::string>;

bool IsWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The keys named in a help text's parameter syntax: "<drv=xx> [name=xxx]" gives drv= and name=,
// "<curctrl=xx | password=xxxx>" curctrl= and password=.
Words KeysIn(const std::string &syntax)
{
    Words keys;
    for (size_t i = 0; i < syntax.size(); ++i) {
        if (syntax.compare(i, 2, "| ") == 0) {
            ++i;
        } else if (syntax[i] != '<' && syntax[i] != '[') {
            continue;
        }
        size_t end = i + 1;
        while (end < syntax.size() && IsWordChar(syntax[end])) {
            ++end;
        }
        if (end > i + 1 && end < syntax.size() && syntax[end] == '=') {
            keys.push_back(syntax.substr(i + 1, end - i));
        }
    }
    return keys;
}

// A help text's sub-commands in order, each with the keys its "Parameter:" lines name: the
// entry line "word        Parameter: ..." and continuation lines indented by 23 spaces.
std::vector<std::pair<std::string, Words>> HelpEntries(const std::string &help)
{
    const std::string marker = "Parameter: ";
    const std::string indent(23, ' ');
    std::vector<std::pair<std::string, Words>> entries;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        size_t word = 0;
        while (word < line.size() && IsWordChar(line[word])) {
            ++word;
        }
        // "None." stands for the command's own form, without a sub-command (set curctrl=).
        const bool ownForm = line.rfind("None.", 0) == 0;
        if (ownForm) {
            word = std::string("None.").size();
        }
        const size_t at = line.find_first_not_of(' ', word);
        Words keys;
        if (word > 0 && at != std::string::npos && line.compare(at, marker.size(), marker) == 0) {
            entries.emplace_back(ownForm ? "" : line.substr(0, word), Words{});
            keys = KeysIn(line.substr(at + marker.size()));
        } else if (!entries.empty() && line.size() > indent.size() && line.compare(0, indent.size(), indent) == 0 &&
                   (line[indent.size()] == '[' || line[indent.size()] == '<')) {
            keys = KeysIn(line.substr(indent.size()));
        }
        if (!entries.empty()) {
            entries.back().second.insert(entries.back().second.end(), keys.begin(), keys.end());
        }
    }
    return entries;
}

// set is the shell's own word and compares its one sub-command in place: its rows have no handler.
const std::map<std::string, Words> kShellSubCommands = {{"set", {"savecfg"}}};
// Sub-commands that work but that their command's help does not list.
const std::set<std::string> kNotInHelp = {"sys unitserial", "sys cpufan"};

TEST(CommandCatalog, MatchesTheDispatchTablesAndTheHelpTexts)
{
    OutputCapture capture;
    CCLI shell;
    shell.CtrlSet.Append(MakeController("ORV-9680", 1));
    shell.nCurrentUseCtrlNumber = 0;

    Words handled;
    for (const CategoryRow &row : CAT) {
        const std::string word = row.word;
        const size_t before = capture.Text().size();
        const int result = shell.cmdParser((word + " -h").c_str());
        const std::string help = capture.Text().substr(before);
        const Words subCommands = CatalogSubCommands(word);
        Words dispatched;
        for (const COrvlibCLI::SubCommand &sub : COrvlibCLI::SubCommandsOf(row.word)) {
            dispatched.emplace_back(sub.word);
        }
        if (kShellSubCommands.count(word) != 0) {
            dispatched = kShellSubCommands.at(word);
        }
        if (result == -2) {
            // A word this build has no handler for is offered nowhere.
            EXPECT_TRUE(subCommands.empty()) << word;
            EXPECT_TRUE(dispatched.empty()) << word;
            continue;
        }
        handled.push_back(word);
        EXPECT_EQ(subCommands, dispatched) << word;
        if (help.find("Sub-Command & Parameters Of [ " + word + " ]") == std::string::npos) {
            EXPECT_TRUE(subCommands.empty()) << word << " prints no sub-command help:\n" << help;
            continue;
        }
        Words helpWords;
        for (const auto &[sub, keys] : HelpEntries(help)) {
            if (!sub.empty()) {
                helpWords.push_back(sub);
            }
            EXPECT_EQ(CatalogKeys(word, sub), keys) << word << " " << sub;
        }
        Words sorted;
        std::copy_if(subCommands.begin(), subCommands.end(), std::back_inserter(sorted),
                     [&word](const std::string &sub) { return kNotInHelp.count(word + " " + sub) == 0; });
        // The help lists them in an order of its own.
        std::sort(sorted.begin(), sorted.end());
        std::sort(helpWords.begin(), helpWords.end());
        EXPECT_EQ(sorted, helpWords) << word;
    }
    EXPECT_EQ(CatalogCommands(), handled);
}

// Each command's help screen is printed from its sub-command rows; the screens stay byte for byte
// those of the product (tests/shell/help/, recorded before the rows held them).
TEST(CommandCatalog, HelpScreensAreTheProductsByteForByte)
{
    OutputCapture capture;
    CCLI shell;
    shell.CtrlSet.Append(MakeController("ORV-9680", 1));
    shell.nCurrentUseCtrlNumber = 0;
    for (const char *command : {"set", "rsf", "vsf", "disk", "sys", "event", "hw", "net", "mail", "snmp"}) {
        std::ifstream in(std::string(ORV_SOURCE_DIR "/tests/shell/help/") + command + ".txt");
        std::stringstream expected;
        expected << in.rdbuf();
        ASSERT_FALSE(expected.str().empty()) << command;
        const size_t before = capture.Text().size();
        EXPECT_EQ(shell.cmdParser((std::string(command) + " -h").c_str()), 0) << command;
        EXPECT_EQ(capture.Text().substr(before), expected.str()) << command;
    }
}

TEST(CommandCatalog, CompletesCommandsSubCommandsAndKeys)
{
    struct Case {
        Words before;
        std::string partial;
        Words expected;
    } cases[] = {
        {{}, "rs", {"rsf"}},
        {{}, "E", {"event", "exit"}},
        {{}, "x", {}},
        {{"rsf"}, "cr", {"create", "createhs"}},
        {{"RSF"}, "DEL", {"delete", "deletehs"}},
        {{"main"}, "", {}},
        {{"nosuch"}, "", {}},
        {{"vsf", "create"}, "l", {"level=", "lun="}},
        // Keys are case-sensitive, and one already given is not offered again.
        {{"vsf", "create"}, "L", {}},
        {{"rsf", "expand", "raid=1", "drv=3"}, "", {"vol=", "newlevel=", "newstripe="}},
        {{"rsf", "create", "drv=1~3"}, "", {"name="}},
        {{"event", "info"}, "", {}},
        // set takes keys of its own beside its sub-command.
        {{"set"}, "", {"savecfg", "curctrl=", "password="}},
        {{"set", "curctrl=2"}, "", {"password="}},
        {{"set", "savecfg"}, "", {"path="}},
        {{"mail", "account", "name=alerts"}, "pa", {"password="}},
        {{"sys"}, "sp", {"spoweron", "spindown"}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CatalogCompletions(c.before, c.partial), c.expected) << c.partial;
    }
}

}  // namespace
