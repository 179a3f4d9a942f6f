/*
 * Reads a profile through CIniX from a private copy in /tmp and answers section and key lookups
 * with trimmed text, numbers and capacities. Every HasSection and Get records the lower-cased
 * section, and Get also records the section/key pair. RefuseUnread, run after the loaders, uses
 * these records to fail on anything nobody asked for. Fail keeps only the first message, and Ok()
 * lets loaders stop once one exists. The free functions parse numbers, comma lists, trimmed text
 * and IPv4 addresses.
 */
#include "sim/store/SimProfileReader.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/UniqueFd.h"
#include "ini/CIniX.h"

CSimProfileReader::CSimProfileReader() = default;

// ini must be released first. Its write-back then lands in the copy, and only afterwards is the
// copy removed, so nothing is left behind in /tmp.
CSimProfileReader::~CSimProfileReader()
{
    ini.reset();  // writes the private copy back, which is then removed
    if (!copyPath.empty()) {
        unlink(copyPath.c_str());
    }
}

// The whole file is read into memory and written to a mkstemp file, which replaces the six X's and
// is created for the owner only. A short write or a failing close counts as an unreadable profile.
bool CSimProfileReader::Open(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read profile " + path + ": " + strerror(errno);
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    char name[] = "/tmp/orvsim-profile-XXXXXX";
    CUniqueFd fd(mkstemp(name));
    if (!fd) {
        error = std::string("cannot make a temporary file: ") + strerror(errno);
        return false;
    }
    copyPath = name;
    std::string bytes = text.str();
    bool written = write(fd.Get(), bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    written = fd.Close() && written;
    ini = std::make_unique<CIniX>();
    if (!written || !ini->OpenIniFile(copyPath.c_str())) {
        error = "cannot read profile " + path;
        return false;
    }
    return true;
}

namespace {

std::string Lower(std::string text)
{
    for (char &c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

}  // namespace

bool CSimProfileReader::HasSection(const std::string &section)
{
    // Recorded even when the section is absent, because being asked is what RefuseUnread checks.
    askedSections.insert(Lower(section));
    return ini && ini->FindSection(section.c_str()) != nullptr;
}

void CSimProfileReader::RefuseUnread()
{
    if (!ini) {
        return;
    }
    // Stops at the first unknown section or key. Ok() in the condition also skips the walk when an
    // earlier error exists. A section that was asked about passes even when it has no keys.
    for (const _INISECTION *section = ini->FirstSection(); section != nullptr && Ok(); section = section->pNext) {
        const std::string name = Lower(section->szName);
        if (askedSections.count(name) == 0) {
            Fail(section->szName, "unknown section (a profile for a newer orvsim?)");
            return;
        }
        for (const _INIITEM *item = section->pItem; item != nullptr; item = item->pNext) {
            if (askedItems.count(name + "\n" + Lower(item->szKey)) == 0) {
                Fail(section->szName, std::string("unknown key ") + item->szKey + " (a profile for a newer orvsim?)");
                return;
            }
        }
    }
}

std::optional<std::string> CSimProfileReader::Get(const std::string &section, const std::string &key)
{
    askedSections.insert(Lower(section));
    // Recorded before the lookup, so an absent key also counts as asked.
    askedItems.insert(Lower(section) + "\n" + Lower(key));
    _INISECTION *found = ini ? ini->FindSection(section.c_str()) : nullptr;
    _INIITEM *item = found ? ini->FindItem(found, key.c_str()) : nullptr;
    if (!item) {
        return std::nullopt;
    }
    return SimTrim(item->szValue);
}

std::string CSimProfileReader::Text(const std::string &section, const std::string &key, const std::string &fallback)
{
    return Get(section, key).value_or(fallback);
}

uint64_t CSimProfileReader::Number(const std::string &section, const std::string &key, uint64_t fallback,
                                   uint64_t maximum)
{
    std::optional<std::string> text = Get(section, key);
    if (!text) {
        return fallback;
    }
    uint64_t value = 0;
    // Example: "0x10" gives 16, while "12abc" or a value above maximum records an error and yields
    // the fallback.
    if (!SimParseNumber(*text, value) || value > maximum) {
        Fail(section, key + "=" + *text + " is not a number up to " + std::to_string(maximum));
        return fallback;
    }
    return value;
}

uint64_t CSimProfileReader::Sectors(const std::string &section, uint64_t fallback)
{
    // sectors= wins, and capacity_gb is then never asked for, so a profile that gives both fails
    // RefuseUnread.
    if (Get(section, "sectors")) {
        return Number(section, "sectors", fallback, UINT64_MAX);
    }
    std::optional<std::string> gb = Get(section, "capacity_gb");
    if (!gb) {
        return fallback;
    }
    char *end = nullptr;
    double value = strtod(gb->c_str(), &end);
    // !(value > 0) also rejects NaN, and *end rejects trailing text.
    if (gb->empty() || *end != '\0' || !(value > 0) || value > 1e9) {
        Fail(section, "capacity_gb=" + *gb + " is not a capacity");
        return fallback;
    }
    // capacity_gb=2 gives 2e9 / 512 = 3906250 sectors, with any fraction dropped.
    return static_cast<uint64_t>(value * 1000 * 1000 * 1000 / 512);
}

void CSimProfileReader::Fail(const std::string &section, const std::string &message)
{
    // Only the first failure is kept, so the reported message names the earliest problem.
    if (error.empty()) {
        error = "[" + section + "] " + message;
    }
}

bool SimParseNumber(const std::string &text, uint64_t &value)
{
    // A sign is refused because strtoull would accept "-1" and wrap it around.
    if (text.empty() || text[0] == '-' || text[0] == '+') {
        return false;
    }
    errno = 0;
    char *end = nullptr;
    // Only "0x" followed by at least one more character selects base 16; "010" is read as decimal
    // 10. errno catches overflow, and *end catches trailing text.
    bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    value = strtoull(text.c_str(), &end, hex ? 16 : 10);
    return errno == 0 && *end == '\0';
}

std::vector<std::string> SimSplit(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    // Each part is trimmed. Empty text gives no parts, and a trailing separator gives no empty
    // last part: "a,b," gives a and b, while ",a" gives an empty first part.
    while (std::getline(in, part, separator)) {
        parts.push_back(SimTrim(part));
    }
    return parts;
}

std::string SimTrim(const std::string &text)
{
    // Text made only of blanks gives an empty string.
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return "";
    }
    size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool SimParseIp(const std::string &text, uint8_t out[4])
{
    std::vector<std::string> parts = SimSplit(text, '.');
    if (parts.size() != 4) {
        return false;
    }
    for (int i = 0; i < 4; i++) {
        uint64_t part = 0;
        if (parts[i].empty() || parts[i].find_first_not_of("0123456789") != std::string::npos ||
            !SimParseNumber(parts[i], part) || part > 255) {
            return false;
        }
        out[i] = static_cast<uint8_t>(part);
    }
    return true;
}
