#include "shell/CommandCatalog.h"

#include <strings.h>

#include <algorithm>
#include <sstream>

namespace {

const char kVolumeKeys[] = "raid= capacity= level= ch= id= lun= name= tag= cache= stripe= fginit= gt2tb=";
const char kPassThroughKeys[] = "drv= ch= id= lun= tag= cache=";

bool SameWord(const std::string &a, const char *b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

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

const CatalogEntry kCommandCatalog[] = {
    {"main", nullptr, ""},
    {"rsf", "create", "drv= name="},
    {"rsf", "delete", "raid="},
    {"rsf", "expand", "raid= drv= vol= newlevel= newstripe="},
    {"rsf", "activate", "raid="},
    {"rsf", "offline", "raid="},
    {"rsf", "createhs", "drv="},
    {"rsf", "deletehs", "drv="},
    {"rsf", "info", "raid="},
    {"vsf", "create", kVolumeKeys},
    {"vsf", "create5060", kVolumeKeys},
    {"vsf", "delete", "vol="},
    {"vsf", "modify", "vol= capacity= level= ch= id= lun= name= tag= cache= stripe="},
    {"vsf", "check", "vol="},
    {"vsf", "stopcheck", ""},
    {"vsf", "info", "vol="},
    {"disk", "create", kPassThroughKeys},
    {"disk", "delete", "drv="},
    {"disk", "modify", kPassThroughKeys},
    {"disk", "identify", "drv="},
    {"disk", "info", "drv="},
    {"disk", "smart", "drv="},
    {"disk", "dctest", "drv="},
    {"disk", "sttest", "drv= mode="},
    {"disk", "rwtest", "drv= p="},
    {"disk", "abortrwtest", "drv="},
    {"disk", "checkrwtest", "drv="},
    {"event", "info", ""},
    {"event", "clear", ""},
    {"hw", "info", ""},
    {"exit", nullptr, ""},
    {"test", nullptr, ""},
};
const size_t kCommandCatalogSize = std::size(kCommandCatalog);

std::vector<std::string> CatalogCommands()
{
    std::vector<std::string> words;
    for (const CatalogEntry &entry : kCommandCatalog) {
        if (words.empty() || words.back() != entry.command) {
            words.emplace_back(entry.command);
        }
    }
    return words;
}

std::vector<std::string> CatalogSubCommands(const std::string &command)
{
    std::vector<std::string> words;
    for (const CatalogEntry &entry : kCommandCatalog) {
        if (entry.subCommand != nullptr && SameWord(command, entry.command)) {
            words.emplace_back(entry.subCommand);
        }
    }
    return words;
}

std::vector<std::string> CatalogKeys(const std::string &command, const std::string &subCommand)
{
    std::vector<std::string> keys;
    for (const CatalogEntry &entry : kCommandCatalog) {
        if (entry.subCommand != nullptr && SameWord(command, entry.command) && SameWord(subCommand, entry.subCommand)) {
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
    if (wordsBefore.size() == 1) {
        return Matching(CatalogSubCommands(wordsBefore[0]), partial, true);
    }
    // A key already on the line is not offered again: the first one given is the one used.
    std::vector<std::string> keys = CatalogKeys(wordsBefore[0], wordsBefore[1]);
    std::erase_if(keys, [&wordsBefore](const std::string &key) {
        return std::any_of(wordsBefore.begin() + 2, wordsBefore.end(),
                           [&key](const std::string &word) { return StartsWith(word, key, false); });
    });
    return Matching(keys, partial, false);
}
