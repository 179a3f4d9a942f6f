// The command catalog (what Tab completes) against the category table, the sub-command tables
// the commands dispatch on and the help texts the commands print.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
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

// A help text's sub-commands in order, each with the keys its "Parameter:" lines name.
std::vector<std::pair<std::string, Words>> HelpEntries(const std::string &help)
{
    static const std::regex entry(R"(^([a-z0-9]+) +Parameter: (.*)$)");
    static const std::regex continuation(R"(^ {23}([\[<].*)$)");
    static const std::regex key(R"([<\[]([a-z0-9]+)=)");
    std::vector<std::pair<std::string, Words>> entries;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        std::string parameters;
        if (std::regex_match(line, match, entry)) {
            entries.emplace_back(match[1], Words{});
            parameters = match[2];
        } else if (!entries.empty() && std::regex_match(line, match, continuation)) {
            parameters = match[1];
        }
        for (std::sregex_iterator it(parameters.begin(), parameters.end(), key), end; it != end; ++it) {
            entries.back().second.push_back((*it)[1].str() + "=");
        }
    }
    return entries;
}

TEST(CommandCatalog, MatchesTheDispatchTablesAndTheHelpTexts)
{
    OutputCapture capture;
    CCLI shell;
    shell.CtrlSet.Append(MakeController("ORV-1680", 1));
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
            helpWords.push_back(sub);
            EXPECT_EQ(CatalogKeys(word, sub), keys) << word << " " << sub;
        }
        // The help lists them in an order of its own.
        Words sorted = subCommands;
        std::sort(sorted.begin(), sorted.end());
        std::sort(helpWords.begin(), helpWords.end());
        EXPECT_EQ(sorted, helpWords) << word;
    }
    EXPECT_EQ(CatalogCommands(), handled);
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
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CatalogCompletions(c.before, c.partial), c.expected) << c.partial;
    }
}

}  // namespace
