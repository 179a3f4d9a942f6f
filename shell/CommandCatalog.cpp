/*
 * Builds, on first use, one list of catalog entries from the category table: for each row's
 * command word, one entry per definition CCLI::CommandTable gives, keeping that definition's
 * address and its parameter keys. Completion, the secret check and the manual page all read this
 * list. Command and sub-command words compare ignoring case; keys compare exactly. Entries point
 * into the definition tables, so those tables must outlive the catalog.
 */
#include "shell/CommandCatalog.h"

#include <strings.h>

#include <algorithm>
#include <sstream>

#include "console/CategoryTable.h"
#include "shell/CCLI.h"

namespace {

bool SameWord(const std::string &a, const char *b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

// False when the word is shorter than the prefix; an empty prefix matches every word, so an empty
// partial offers everything.
bool StartsWith(const std::string &word, const std::string &prefix, bool ignoreCase)
{
    if (word.size() < prefix.size()) {
        return false;
    }
    return ignoreCase ? strncasecmp(word.c_str(), prefix.c_str(), prefix.size()) == 0
                      : word.compare(0, prefix.size(), prefix) == 0;
}

std::vector<std::string> Matching(const std::vector<std::string> &words, const std::string &partial, bool ignoreCase)
{
    std::vector<std::string> found;
    for (const std::string &word : words) {
        if (StartsWith(word, partial, ignoreCase)) {
            found.push_back(word);
        }
    }
    return found;
}

}  // namespace

const std::vector<CatalogEntry> &CommandCatalog()
{
    // Built once by the lambda on the first call; later calls return the same vector, so entry
    // addresses stay stable.
    static const std::vector<CatalogEntry> catalog = [] {
        std::vector<CatalogEntry> entries;
        for (const CategoryRow &row : CAT) {
            for (const COrvlibCLI::SubCommand &definition : CCLI::CommandTable(row.word)) {
                // definition is the address of the row inside the table CommandTable returned, not
                // of a copy.
                entries.push_back({row.word, definition.word, ParameterKeys(definition.parameters), &definition});
            }
        }
        return entries;
    }();
    return catalog;
}

std::string ParameterKeys(const char *parameters)
{
    std::string keys;
    std::istringstream words(parameters);
    for (std::string word; words >> word;) {
        // A leading '[' is skipped, and a word without '=' or with nothing before it gives no key:
        // "[tag=Y|N] name =x" gives "tag=".
        const size_t start = word.front() == '[' ? 1 : 0;
        const size_t equals = word.find('=');
        if (equals != std::string::npos && equals > start) {
            if (!keys.empty()) {
                keys += ' ';
            }
            keys.append(word, start, equals - start + 1);
        }
    }
    return keys;
}

std::vector<std::string> CatalogCommands()
{
    std::vector<std::string> words;
    for (const CatalogEntry &entry : CommandCatalog()) {
        // Only adjacent duplicates are skipped, which is enough because each row's entries are
        // appended together, as long as each word appears once in the category table.
        if (words.empty() || words.back() != entry.command) {
            words.emplace_back(entry.command);
        }
    }
    return words;
}

std::vector<std::string> CatalogSubCommands(const std::string &command)
{
    std::vector<std::string> words;
    for (const CatalogEntry &entry : CommandCatalog()) {
        // The own form, with a null sub-command, gives no word here.
        if (entry.subCommand != nullptr && SameWord(command, entry.command.c_str())) {
            words.emplace_back(entry.subCommand);
        }
    }
    return words;
}

std::vector<std::string> CatalogKeys(const std::string &command, const std::string &subCommand)
{
    std::vector<std::string> keys;
    for (const CatalogEntry &entry : CommandCatalog()) {
        // The own form compares as an empty sub-command, which is how an empty subCommand asks for
        // it.
        const char *sub = entry.subCommand != nullptr ? entry.subCommand : "";
        if (SameWord(command, entry.command.c_str()) && SameWord(subCommand, sub)) {
            std::istringstream words(entry.keys);
            for (std::string key; words >> key;) {
                keys.push_back(key);
            }
        }
    }
    return keys;
}

std::vector<std::string> CatalogCompletions(const std::vector<std::string> &wordsBefore, const std::string &partial)
{
    if (wordsBefore.empty()) {
        return Matching(CatalogCommands(), partial, true);
    }
    const std::vector<std::string> subCommands = CatalogSubCommands(wordsBefore[0]);
    // A command's own keys (set curctrl=) stand where a sub-command would.
    const bool ownKeys = wordsBefore.size() == 1 ||
                         std::none_of(subCommands.begin(), subCommands.end(), [&wordsBefore](const auto &sub) {
                             return SameWord(wordsBefore[1], sub.c_str());
                         });
    std::vector<std::string> found;
    // Sub-commands are offered only for the second word; after it only keys follow.
    if (wordsBefore.size() == 1) {
        found = Matching(subCommands, partial, true);
    }
    const size_t firstParameter = ownKeys ? 1 : 2;
    std::vector<std::string> keys = CatalogKeys(wordsBefore[0], ownKeys ? "" : wordsBefore[1]);
    // A key already on the line is not offered again: the first one given is the one used.
    std::erase_if(keys, [&wordsBefore, firstParameter](const std::string &key) {
        return std::any_of(wordsBefore.begin() + static_cast<std::ptrdiff_t>(firstParameter), wordsBefore.end(),
                           [&key](const std::string &word) { return StartsWith(word, key, false); });
    });
    // Keys match the partial with case, unlike command words.
    const std::vector<std::string> matchingKeys = Matching(keys, partial, false);
    found.insert(found.end(), matchingKeys.begin(), matchingKeys.end());
    return found;
}

namespace {

// The catalog entry a command line names: its sub-command's, or the command's own form when its
// second word is no sub-command; null when the command word is unknown. first is the index of
// the first parameter word.
const CatalogEntry *EntryOfLine(const std::vector<std::string> &words, size_t &first)
{
    const CatalogEntry *ownForm = nullptr;
    for (const CatalogEntry &entry : CommandCatalog()) {
        if (words.empty() || !SameWord(words[0], entry.command.c_str())) {
            continue;
        }
        // A matching sub-command wins at once; the own form is only remembered, since it may come
        // before the sub-commands in the catalog.
        if (entry.subCommand == nullptr) {
            ownForm = &entry;
        } else if (words.size() > 1 && SameWord(words[1], entry.subCommand)) {
            first = 2;
            return &entry;
        }
    }
    // first is 1 also when nothing matches or words is empty.
    first = 1;
    return ownForm;
}

}  // namespace

bool CatalogLineMayHoldSecret(const std::vector<std::string> &words)
{
    size_t first = 0;
    const CatalogEntry *entry = EntryOfLine(words, first);
    // A definition without secret keys never makes a line secret, whatever its words.
    if (entry == nullptr || *entry->definition->secretKeys == '\0') {
        return false;
    }
    std::vector<std::string> plainKeys;
    std::istringstream keys(entry->keys);
    // The padding makes the search whole-word: without it a key "word=" would be found inside
    // "password=".
    const std::string secretKeys = std::string(" ") + entry->definition->secretKeys + " ";
    for (std::string key; keys >> key;) {
        if (secretKeys.find(" " + key + " ") == std::string::npos) {
            plainKeys.push_back(key);
        }
    }
    // True when any parameter word starts with no plain key: either it gives a secret key or it is
    // no key at all.
    return std::any_of(words.begin() + static_cast<std::ptrdiff_t>(first), words.end(), [&plainKeys](const auto &word) {
        return std::none_of(plainKeys.begin(), plainKeys.end(),
                            [&word](const std::string &key) { return StartsWith(word, key, false); });
    });
}

namespace {

// The subsection titles of the manual page's command list; a command word without one is
// titled by the word alone.
struct ManualSection {
    const char *command;
    const char *title;
};
// Matched exactly against the command word; a command not listed is titled by the word alone.
constexpr ManualSection kManualSections[] = {
    {"set", "controller selection, password and report"},
    {"rsf", "raid sets and hot spares"},
    {"vsf", "volume sets"},
    {"disk", "drives and pass-through disks"},
    {"sys", "controller settings and firmware"},
    {"event", "the event log"},
    {"hw", "the hardware monitor"},
    {"net", "the controller's network port"},
    {"mail", "mail alerts"},
    {"snmp", "SNMP traps and system strings"},
};

// One parameter in roff: the key bold, a value naming what to give in italics, the words to
// give bold: "[tag=Y|N]" becomes "[\fBtag=\fP\fBY\fP|\fBN\fP]".
std::string ManualParameter(std::string word)
{
    // A lone "[" is not optional: more than one character is required.
    const bool optional = word.size() > 1 && word.front() == '[' && word.back() == ']';
    if (optional) {
        word = word.substr(1, word.size() - 2);
    }
    const size_t equals = word.find('=');
    // "raid=N" gives "\fBraid=\fP\fIN\fP"; a word without '=' is set bold whole.
    std::string text = "\\fB" + word.substr(0, equals == std::string::npos ? word.size() : equals + 1) + "\\fP";
    if (equals != std::string::npos) {
        const std::string value = word.substr(equals + 1);
        if (value.find('|') == std::string::npos) {
            text.append("\\fI").append(value).append("\\fP");
        } else {
            std::istringstream choices(value);
            // Appends of characters, not of short literals: GCC 12 at -O3 misreads those copies
            // as overlong.
            bool first = true;
            for (std::string choice; std::getline(choices, choice, '|');) {
                if (!first) {
                    text += '|';
                }
                first = false;
                text.append("\\fB").append(choice).append("\\fP");
            }
        }
    }
    if (optional) {
        text.insert(0, 1, '[');
        text += ']';
    }
    return text;
}

std::string ManualEntry(const CatalogEntry &entry)
{
    // An entry with sub-command gives ".TP", the bold "command sub", the parameters after spaces,
    // and the manual text on its own line.
    std::string text = ".TP\n\\fB" + entry.command;
    if (entry.subCommand != nullptr) {
        text += std::string(" ") + entry.subCommand;
    }
    text += "\\fP";
    std::istringstream parameters(entry.definition->parameters);
    for (std::string word; parameters >> word;) {
        text += ' ';
        text += ManualParameter(word);
    }
    return text + "\n" + entry.definition->manual + "\n";
}

}  // namespace

std::string CatalogManualEntries()
{
    std::string page;
    // The words without sub-commands come first, together.
    std::string section = ".SS Shell commands\n";
    for (const std::string &command : CatalogCommands()) {
        if (CatalogSubCommands(command).empty()) {
            for (const CatalogEntry &entry : CommandCatalog()) {
                if (entry.command == command) {
                    page += section + ManualEntry(entry);
                    section.clear();
                }
            }
        }
    }
    // Each command with sub-commands gets its own subsection; its own-form entry, if any, is
    // listed there with the rest.
    for (const std::string &command : CatalogCommands()) {
        if (CatalogSubCommands(command).empty()) {
            continue;
        }
        page += ".SS " + command;
        for (const ManualSection &titled : kManualSections) {
            if (command == titled.command) {
                page += std::string(" \\(em ") + titled.title;
            }
        }
        page += "\n";
        for (const CatalogEntry &entry : CommandCatalog()) {
            if (entry.command == command) {
                page += ManualEntry(entry);
            }
        }
    }
    return page;
}
