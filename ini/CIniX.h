// An INI-style file held in memory: sections of key=value items, with the
// comment lines that precede a section or an item attached to it.
#pragma once

#include <cstddef>
#include <cstdio>

constexpr int INI_FILENAME_SIZE = 128;
constexpr int INI_TEXT_SIZE = 256;

struct _COMMENT {
    char szText[INI_TEXT_SIZE];
    _COMMENT *pNext;
};

struct _INIITEM {
    char szKey[INI_TEXT_SIZE];
    char szValue[INI_TEXT_SIZE];
    _INIITEM *pNext;
    _COMMENT *pComment;
};

struct _INISECTION {
    char szName[INI_TEXT_SIZE];
    _INISECTION *pNext;
    _INIITEM *pItem;
    _COMMENT *pComment;
};

// Names compare ignoring letter case. Lists keep insertion order. The object
// owns every record; comment lists handed to InsertSection and InsertItem
// become its own whether or not the insertion succeeds.
class CIniX {
public:
    CIniX();
    explicit CIniX(const char *fileName);
    CIniX(const CIniX &) = delete;
    CIniX &operator=(const CIniX &) = delete;
    // Writes the file back (nothing happens without a file name).
    virtual ~CIniX();

    // Takes a non-empty name as the file name, drops every section and reads
    // the file. A name that does not fit leaves no file name and reads nothing.
    int OpenIniFile(const char *fileName);
    // Merges the file into the lists: 1 if it was read, 0 if it did not open
    // (all sections are then removed).
    int Read();
    // 1 on success, 0 if the file did not open for writing.
    int Write();
    void PrintData();

    // Reads the file again and looks the item up: its value is copied to out
    // (at most outSize - 1 characters) and out is returned; otherwise out
    // becomes "" and the result is null.
    char *GetStringValue(const char *section, const char *key, char *out, size_t outSize = INI_TEXT_SIZE);
    // Inserts or updates the item (a non-null comment becomes its only
    // comment) and writes the file. Returns the stored value, or null.
    const char *SetStringValue(const char *section, const char *key, const char *value, const char *comment);

    _INISECTION *InsertSection(const char *name, _COMMENT *comments);
    _INIITEM *InsertItem(const char *section, const char *key, const char *value, _COMMENT *comments);
    _INISECTION *FindSection(const char *name);
    _INIITEM *FindItem(_INISECTION *section, const char *key);
    _COMMENT *InsertComment(_COMMENT **head, const char *text);
    void RemoveComment(_COMMENT *comments);
    void RemoveAllItem();
    char *Trim_left(char *text);

    const char *GetFileName() const { return m_szFileName; }
    // The sections in file order, for a reader that walks every item.
    const _INISECTION *FirstSection() const { return m_pSection; }

private:
    _INISECTION *FindOrAddSection(const char *name);
    void ReadLine(char *line, _COMMENT **pending, char *section);
    void ReadItem(char *line, _COMMENT **pending, const char *section);
    void WriteTo(FILE *file) const;

    char m_szFileName[INI_FILENAME_SIZE];
    _INISECTION *m_pSection;
};
