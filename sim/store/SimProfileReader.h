// Read access to a profile file through the project's INI class, with the
// value parsing the profile sections share. The file is read from a private
// copy, because the INI class writes its file back when it is destroyed and a
// profile must never be rewritten by reading it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class CIniX;

class CSimProfileReader {
public:
    CSimProfileReader();
    ~CSimProfileReader();
    CSimProfileReader(const CSimProfileReader &) = delete;
    CSimProfileReader &operator=(const CSimProfileReader &) = delete;

    // Reads the file; false (with Error() set) when it cannot be read.
    bool Open(const std::string &path);

    bool HasSection(const std::string &section);
    // The value with trailing blanks removed, or nothing when the key is absent.
    std::optional<std::string> Get(const std::string &section, const std::string &key);
    std::string Text(const std::string &section, const std::string &key, const std::string &fallback = "");
    // Numbers: decimal, or hexadecimal with 0x. An unparsable or out-of-range
    // value records an error and gives the fallback.
    uint64_t Number(const std::string &section, const std::string &key, uint64_t fallback, uint64_t maximum);
    // Capacity as sectors=N or capacity_gb=G (decimal gigabytes, truncated).
    uint64_t Sectors(const std::string &section, uint64_t fallback);

    // Fails on the first item (or empty section) that nothing has asked for:
    // a misspelt key, or a profile written for a newer orvsim, would otherwise
    // give a controller other than the one the file describes, silently.
    void RefuseUnread();

    void Fail(const std::string &section, const std::string &message);
    bool Ok() const { return error.empty(); }
    const std::string &Error() const { return error; }

private:
    std::unique_ptr<CIniX> ini;
    std::set<std::string> askedSections;  // lower case, as the INI class compares
    std::set<std::string> askedItems;     // "section\nkey", lower case
    std::string copyPath;
    std::string error;
};

// Value helpers, also used for option values.
bool SimParseNumber(const std::string &text, uint64_t &value);
std::vector<std::string> SimSplit(const std::string &text, char separator);
std::string SimTrim(const std::string &text);
bool SimParseIp(const std::string &text, uint8_t out[4]);
