// Every command word with its sub-commands and their parameter keys: what the prompt completes
// with Tab, what "orvcli --complete" answers the bash completion, the manual page's command list
// and which lines the prompt keeps out of its history. All of it is made from the definitions
// the commands dispatch on (COrvlibCLI::SubCommand rows, CCLI::CommandTable), in category
// table order.
#pragma once

#include <string>
#include <vector>

#include "commands/COrvlibCLI.h"

struct CatalogEntry {
    std::string command;
    const char *subCommand;  // null for the command word's own form, without a sub-command
    std::string keys;        // the parameter keys, each with its '=', separated by spaces
    const COrvlibCLI::SubCommand *definition;
};

// A command with sub-commands has one entry per sub-command.
const std::vector<CatalogEntry> &CommandCatalog();

// The keys of a parameters text ("raid=N [vol=N]" gives "raid= vol="), separated by spaces.
std::string ParameterKeys(const char *parameters);

std::vector<std::string> CatalogCommands();
// Command and sub-command words match ignoring case, as the shell compares them.
std::vector<std::string> CatalogSubCommands(const std::string &command);
// An empty sub-command gives the keys the command word takes itself (set curctrl=).
std::vector<std::string> CatalogKeys(const std::string &command, const std::string &subCommand);

// The words that may complete the last, partial word of a command line: command words first,
// then sub-commands, then the keys the line does not hold yet (a key ends with '=').
std::vector<std::string> CatalogCompletions(const std::vector<std::string> &wordsBefore, const std::string &partial);

// Whether the words of a command line may give a secret: the line's sub-command (or the
// command's own form) has secret keys, and a word after it is not one of its other keys. A
// word that is no key at all may be a mistyped secret ("sys changepwd 1234", "P=1234").
bool CatalogLineMayHoldSecret(const std::vector<std::string> &words);

// The manual page's command list: a subsection per command word, a .TP paragraph per entry.
std::string CatalogManualEntries();
