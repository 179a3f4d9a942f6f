// The manual page the build makes, the bash completion (through the program's --complete) and
// the README against the command catalog; and the pages render without a warning.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "shell/CommandCatalog.h"

namespace {

using Words = std::vector<std::string>;

struct CommandOutput {
    int status = -1;
    std::string text;
};

CommandOutput RunShell(const std::string &command)
{
    CommandOutput result;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    std::array<char, 4096> buffer{};
    for (size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
        result.text.append(buffer.data(), n);
    }
    result.status = pclose(pipe);
    return result;
}

Words Split(const std::string &text)
{
    Words words;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

Words Sorted(Words words)
{
    std::sort(words.begin(), words.end());
    return words;
}

// What the completion function offers for each command line, one line each.
std::vector<Words> Complete(const Words &lines)
{
    std::string script =
        "source '" ORV_SOURCE_DIR "/shell/orvcli.bash-completion'\n"
        "q() { COMP_LINE=$1; COMP_POINT=${#1}; COMPREPLY=(); _orvcli '" ORVCLI_PATH "'; echo \"${COMPREPLY[*]}\"; }\n";
    for (const std::string &line : lines) {
        script += "q '" + line + "'\n";
    }
    char path[] = "/tmp/orvcli-completion-XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    close(fd);
    std::ofstream(path) << script;
    const CommandOutput output = RunShell(std::string("bash --norc --noprofile ") + path);
    unlink(path);
    EXPECT_EQ(output.status, 0);
    std::vector<Words> replies;
    std::istringstream in(output.text);
    for (std::string reply; std::getline(in, reply);) {
        replies.push_back(Split(reply));
    }
    EXPECT_EQ(replies.size(), lines.size());
    replies.resize(lines.size());
    return replies;
}

TEST(BashCompletion, OffersTheCatalog)
{
    Words lines = {"orvcli ", "orvcli rsf cr"};
    std::vector<Words> expected = {CatalogCommands(), {"create", "createhs"}};
    for (const char *word : {"curctrl=", "ctrl=", "port="}) {
        expected[0].emplace_back(word);
    }
    // A command's own keys follow it where a sub-command would.
    lines.push_back("orvcli set password=Secret01 ");
    expected.push_back(CatalogCompletions({"set", "password=Secret01"}, ""));
    for (const std::string &command : CatalogCommands()) {
        lines.push_back("orvcli curctrl=1 " + command + " ");
        expected.push_back(CatalogCompletions({command}, ""));
        for (const std::string &sub : CatalogSubCommands(command)) {
            lines.push_back("orvcli " + command + " " + sub + " ");
            expected.push_back(CatalogKeys(command, sub));
        }
    }
    const std::vector<Words> replies = Complete(lines);
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(Sorted(replies[i]), Sorted(expected[i])) << "'" << lines[i] << "'";
    }
}

// An entry as "command sub-command: keys".
std::string Describe(const std::string &command, const std::string &sub, const std::string &keys)
{
    return command + " " + sub + ": " + keys;
}

// A roff line without its font changes (\fB, \fI, \fR, \fP).
std::string WithoutFonts(const std::string &line)
{
    std::string text;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line.compare(i, 2, "\\f") == 0 && i + 2 < line.size()) {
            i += 2;
        } else {
            text += line[i];
        }
    }
    return text;
}

// The key a parameter word names: "[name=text]" gives "name=".
std::string KeyOf(const std::string &word)
{
    const size_t equals = word.find('=');
    if (equals == std::string::npos) {
        return "";
    }
    size_t start = equals;
    while (start > 0 &&
           ((word[start - 1] >= 'a' && word[start - 1] <= 'z') || (word[start - 1] >= '0' && word[start - 1] <= '9'))) {
        --start;
    }
    return start < equals ? word.substr(start, equals - start + 1) : "";
}

// Each command entry of the page: a .TP paragraph whose tag line names the command, the
// sub-command and the keys, as in "\fBrsf create\fP \fBdrv=\fP\fIlist\fP".
Words PageEntries(const std::string &page)
{
    std::istringstream lines(page);
    bool inCommands = false;
    bool tagLine = false;
    Words entries;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(".SH ", 0) == 0) {
            inCommands = line == ".SH COMMANDS";
        } else if (inCommands && line == ".TP") {
            tagLine = true;
        } else if (tagLine) {
            tagLine = false;
            const Words words = Split(WithoutFonts(line));
            // A command's own form names keys where a sub-command would stand (set curctrl=).
            const bool ownForm = words.size() < 2 || !KeyOf(words[1]).empty();
            std::string keys;
            for (size_t i = ownForm ? 1 : 2; i < words.size(); ++i) {
                const std::string key = KeyOf(words[i]);
                if (!key.empty()) {
                    keys += (keys.empty() ? "" : " ") + key;
                }
            }
            entries.push_back(Describe(words.at(0), ownForm ? "" : words[1], keys));
        }
    }
    return entries;
}

// The page the build made from its template and the sub-command definitions.
TEST(ManualPage, ListsEveryCommandOfTheCatalog)
{
    std::ifstream in(ORV_BUILD_DIR "/share/man/man1/orvcli.1");
    std::stringstream page;
    page << in.rdbuf();
    Words catalog;
    for (const CatalogEntry &entry : CommandCatalog()) {
        catalog.push_back(Describe(entry.command, entry.subCommand != nullptr ? entry.subCommand : "", entry.keys));
    }
    // The page groups the shell's own words first.
    EXPECT_EQ(Sorted(PageEntries(page.str())), Sorted(catalog));
    EXPECT_EQ(page.str().find("@ORV_COMMAND_LIST@"), std::string::npos);
}

TEST(ManualPage, RendersWithoutWarnings)
{
    for (const char *page : {"man1/orvcli.1", "man1/orvsim.1"}) {
        const std::string path = std::string(ORV_BUILD_DIR "/share/man/") + page;
        const CommandOutput output = RunShell("MANWIDTH=80 man --warnings -l '" + path + "' 2>&1 >/dev/null");
        EXPECT_EQ(output.status, 0) << page;
        EXPECT_EQ(output.text, "") << page;
    }
}

// The README's list of command words says what each does ("`rsf` (raid sets ...)"); one left
// out, or named only as not built yet, would send a reader elsewhere for a command that works.
TEST(Readme, DescribesEveryCommandWord)
{
    std::ifstream in(ORV_SOURCE_DIR "/README.md");
    const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(readme.empty());
    for (const std::string &command : CatalogCommands()) {
        bool described = false;
        const std::string word = "`" + command + "`";
        for (size_t at = readme.find(word); at != std::string::npos && !described; at = readme.find(word, at + 1)) {
            const size_t next = readme.find_first_not_of(" \n", at + word.size());
            described = next != std::string::npos && readme[next] == '(';
        }
        EXPECT_TRUE(described) << command << " is not described";
    }
}

}  // namespace
