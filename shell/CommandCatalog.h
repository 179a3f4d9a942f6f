// Every command word with its sub-commands and their parameter keys: what the prompt completes
// with Tab. The manual page and the bash completion hold the same lists; a test checks all of
// them against the category table, the sub-command tables the commands dispatch on and the
// commands' help texts, so none of them drifts.
#pragma once

#include <string>
#include <vector>

struct CatalogEntry {
    const char *command;
    const char *subCommand;  // null for the command word's own form, without a sub-command
    const char *keys;        // the parameter keys, each with its '=', separated by spaces
};

// In category table order; a command with sub-commands has one entry per sub-command.
extern const CatalogEntry kCommandCatalog[];
extern const size_t kCommandCatalogSize;

std::vector<std::string> CatalogCommands();
// Command and sub-command words match ignoring case, as the shell compares them.
std::vector<std::string> CatalogSubCommands(const std::string &command);
// An empty sub-command gives the keys the command word takes itself (set curctrl=).
std::vector<std::string> CatalogKeys(const std::string &command, const std::string &subCommand);

// The words that may complete the last, partial word of a command line: command words first,
// then sub-commands, then the keys the line does not hold yet (a key ends with '=').
std::vector<std::string> CatalogCompletions(const std::vector<std::string> &wordsBefore, const std::string &partial);
