// Changes that take a controller of each profile off its factory layout, as
// orvcli commands, and the screens that must agree after its layout has been
// applied to a second controller of the same profile.
#pragma once

#include <string>
#include <vector>

struct LayoutProfileCase {
    const char *label;
    const char *profile;
    std::vector<std::vector<std::string>> changes;  // orvcli commands that take controller 1 off its profile
};

// Each profile's free drives make a raid set with a volume set, a hot spare
// moves or appears, a pass-through disk, and the settings it has change.
inline const std::vector<LayoutProfileCase> kLayoutProfileCases = {
    {"sata",
     "sata",
     {{"rsf", "create", "drv=6,7", "name=Fast"},
      {"vsf", "create", "raid=2", "capacity=2", "level=1", "name=Small", "cache=N"},
      {"rsf", "deletehs", "drv=5"},
      {"rsf", "createhs", "drv=8"},
      {"disk", "create", "drv=5", "lun=4"},
      {"sys", "beeper", "p=1"},
      {"sys", "diskcache", "p=2"},
      {"net", "httpport", "p=8888"},
      {"mail", "sender", "name=ops", "addr=ops@example.com"},
      {"mail", "evtlevel", "p=2"},
      {"snmp", "community", "p=ops"},
      {"snmp", "ipaddr2", "p=10.0.0.9"}}},
    {"sas",
     "sas",
     {{"rsf", "create", "drv=13,14", "name=Fast"},
      {"vsf", "create", "raid=2", "capacity=2", "level=1", "name=Small", "tag=N"},
      {"rsf", "deletehs", "drv=5"},
      {"rsf", "createhs", "drv=6"},
      {"disk", "create", "drv=15"},
      {"sys", "changept", "p=3"},
      {"net", "ipaddr", "p=192.168.10.99"},
      {"snmp", "location", "p=Rack 9"}}},
    {"sas_raid50",
     "sas",
     {{"rsf", "create", "drv=6,7,8", "name=A"},
      {"rsf", "create", "drv=13,14,15", "name=B"},
      {"vsf", "create5060", "raid=2,3", "capacity=20", "level=50", "name=Span", "stripe=32"}}},
    {"old",
     "old",
     {{"rsf", "create", "drv=3,4", "name=Fast"},
      {"vsf", "create", "raid=2", "capacity=2", "level=0", "name=Small"},
      {"rsf", "createhs", "drv=7"}}},
    {"ext7105",
     "ext7105",
     {{"rsf", "create", "drv=4,5", "name=Fast"}, {"vsf", "create", "raid=1", "capacity=2", "level=1"}}},
    {"sata_newmon",
     "sata-newmon",
     {{"rsf", "createhs", "drv=5"}, {"sys", "beeper", "p=1"}, {"snmp", "community", "p=ops"}}},
};

inline const std::vector<std::vector<std::string>> kLayoutScreens = {
    {"rsf", "info"}, {"vsf", "info"},  {"disk", "info"}, {"sys", "showcfg"},
    {"net", "info"}, {"mail", "info"}, {"snmp", "info"},
};

// Background work's progress moves with the clock, not with the layout: a
// running state, with its percentage, reads as "Normal", and runs of blanks
// as one (a right-aligned state column moves with the word's length).
inline std::string WithoutProgress(std::string screen)
{
    for (const std::string word : {"Initializing", "Migrating", "Rebuilding", "Checking"}) {
        for (size_t at = screen.find(word); at != std::string::npos; at = screen.find(word, at)) {
            size_t end = at + word.size();
            if (end < screen.size() && screen[end] == '(') {
                const size_t close = screen.find("%)", end);
                end = close == std::string::npos ? end : close + 2;
            }
            screen.replace(at, end - at, "Normal");
        }
    }
    std::string squeezed;
    for (const char ch : screen) {
        if (!(ch == ' ' && !squeezed.empty() && squeezed.back() == ' ')) {
            squeezed += ch;
        }
    }
    return squeezed;
}
