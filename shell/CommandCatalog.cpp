#include "shell/CommandCatalog.h"

#include <strings.h>

#include <algorithm>
#include <sstream>

namespace {

const char kVolumeKeys[] = "raid= capacity= level= ch= id= lun= name= tag= cache= stripe= fginit= gt2tb=";
const char kPassThroughKeys[] = "drv= ch= id= lun= tag= cache=";
const char kNameAndAddressKeys[] = "name= addr=";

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
    {"set", nullptr, "curctrl= password="},
    {"set", "savecfg", "path="},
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
    {"sys", "beeper", "p="},
    {"sys", "changepwd", "p="},
    {"sys", "mode", "p="},
    {"sys", "changept", "p="},
    {"sys", "maxspeed", "p="},
    {"sys", "updatefw", "path="},
    {"sys", "unitserial", "p="},
    {"sys", "diskcache", "p="},
    {"sys", "readahead", "p="},
    {"sys", "spoweron", "p="},
    {"sys", "truncation", "p="},
    {"sys", "smartpoll", "p="},
    {"sys", "autoact", "p="},
    {"sys", "spindown", "p="},
    {"sys", "hddled", "p="},
    {"sys", "cpufan", "p="},
    {"sys", "showcfg", ""},
    {"sys", "info", ""},
    {"event", "info", ""},
    {"event", "clear", ""},
    {"hw", "info", ""},
    {"exit", nullptr, ""},
    {"net", "dhcp", "p="},
    {"net", "ipaddr", "p="},
    {"net", "httpport", "p="},
    {"net", "telnetport", "p="},
    {"net", "smtpport", "p="},
    {"net", "info", ""},
    {"mail", "ipaddr", "p="},
    {"mail", "sender", kNameAndAddressKeys},
    {"mail", "account", "name= password="},
    {"mail", "mailto1", kNameAndAddressKeys},
    {"mail", "mailto2", kNameAndAddressKeys},
    {"mail", "mailto3", kNameAndAddressKeys},
    {"mail", "mailto4", kNameAndAddressKeys},
    {"mail", "evtlevel", "p="},
    {"mail", "noevtfor24h", "p="},
    {"mail", "info", ""},
    {"snmp", "ipaddr1", "p="},
    {"snmp", "ipaddr2", "p="},
    {"snmp", "ipaddr3", "p="},
    {"snmp", "port1", "p="},
    {"snmp", "port2", "p="},
    {"snmp", "port3", "p="},
    {"snmp", "community", "p="},
    {"snmp", "name", "p="},
    {"snmp", "contact", "p="},
    {"snmp", "location", "p="},
    {"snmp", "evtlevel", "p="},
    {"snmp", "info", ""},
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
        const char *sub = entry.subCommand != nullptr ? entry.subCommand : "";
        if (SameWord(command, entry.command) && SameWord(subCommand, sub)) {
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
    const std::vector<std::string> matchingKeys = Matching(keys, partial, false);
    found.insert(found.end(), matchingKeys.begin(), matchingKeys.end());
    return found;
}
