/*
 * Parses an INI file line by line into linked lists of sections and items. Comment lines collect
 * in a pending list that the next section header or valued item takes over. Read merges the file
 * into the lists, so a key seen again only replaces its value, while OpenIniFile clears the lists
 * first. GetStringValue rereads before each lookup, and SetStringValue rewrites the whole file
 * after each change.
 */
#include "ini/CIniX.h"

#include <cctype>
#include <cstring>
#include <strings.h>

#include "ini/CStrUtil.h"

namespace {
// Longest line the reader looks at; the rest of a longer line is dropped.
constexpr int LINE_SIZE = 1024;
// Keys, values and section names read from a file are cut to 127 characters.
constexpr unsigned READ_WORD_SIZE = 128;

// Copies at most size - 1 characters and always terminates; size must be at least 1.
void copyText(char *dest, const char *src, size_t size)
{
    size_t len = strnlen(src, size - 1);
    memcpy(dest, src, len);
    dest[len] = '\0';
}

bool isEmpty(const char *text)
{
    return text == nullptr || *text == '\0';
}

// Reads one line of at most LINE_SIZE - 1 characters without its line feed,
// discarding the rest of a longer line so it is not taken for a line of its own.
bool readLine(FILE *file, char *line)
{
    if (fgets(line, LINE_SIZE, file) == nullptr) {
        return false;
    }
    size_t len = strlen(line);
    if (len > 0 && line[len - 1] == '\n') {
        line[len - 1] = '\0';
    } else if (len == static_cast<size_t>(LINE_SIZE - 1)) {
        int c;
        while ((c = fgetc(file)) != EOF && c != '\n') {
        }
    }
    return true;
}
}  // namespace

CIniX::CIniX() : m_szFileName{}, m_pSection(nullptr) {}

CIniX::CIniX(const char *fileName) : CIniX()
{
    OpenIniFile(fileName);
}

CIniX::~CIniX()
{
    Write();
    RemoveAllItem();
}

int CIniX::OpenIniFile(const char *fileName)
{
    if (!isEmpty(fileName)) {
        if (strlen(fileName) >= sizeof(m_szFileName)) {
            // A cut name would read and later overwrite some other file.
            m_szFileName[0] = '\0';
            RemoveAllItem();
            return 0;
        }
        copyText(m_szFileName, fileName, sizeof(m_szFileName));
    }
    // Both paths clear the lists before reading, so opening replaces rather than merges; a null or
    // empty name keeps the current name and rereads it.
    RemoveAllItem();
    return Read();
}

int CIniX::Read()
{
    FILE *file = isEmpty(m_szFileName) ? nullptr : fopen(m_szFileName, "r");
    if (file == nullptr) {
        RemoveAllItem();
        return 0;
    }
    char line[LINE_SIZE];
    // The current section name carries over from line to line. Items before any header fall under
    // the empty name, which FindOrAddSection rejects, so they are dropped.
    char section[READ_WORD_SIZE] = "";
    _COMMENT *pending = nullptr;
    while (readLine(file, line)) {
        ReadLine(line, &pending, section);
    }
    // Comments after the last section or item have no owner and are freed, so a later Write loses
    // them.
    RemoveComment(pending);
    fclose(file);
    return 1;
}

void CIniX::ReadLine(char *line, _COMMENT **pending, char *section)
{
    char *text = Trim_left(line);
    // Blank and whitespace-only lines give null and are skipped, keeping the pending comments for
    // the next line.
    if (text == nullptr) {
        return;
    }
    if (*text == '#' || *text == ';' || *text == '/') {
        // The marker character is dropped and the rest kept, so "//x" becomes "/x"; WriteTo writes
        // every comment back with '#'.
        InsertComment(pending, text + 1);
        return;
    }
    if (*text == '[') {
        // The last character is taken for the closing bracket.
        size_t len = strlen(text);
        text[len - 1] = '\0';
        // For "[a]" len is 3 and the name is "a". A bare "[" gives the empty name, which also
        // drops the items after it.
        copyText(section, len > 1 ? text + 1 : "", READ_WORD_SIZE);
        InsertSection(section, *pending);
        *pending = nullptr;
        return;
    }
    ReadItem(text, pending, section);
}

void CIniX::ReadItem(char *line, _COMMENT **pending, const char *section)
{
    char key[READ_WORD_SIZE];
    // The key runs to the first space or '='; keys and values are cut to 127 characters.
    if (CStrUtil::CopyNWord(key, line, " =", sizeof(key)) == 0) {
        return;
    }
    const char *rest = line + strcspn(line, " =");
    while (*rest != '\0' && isspace(static_cast<unsigned char>(*rest))) {
        ++rest;
    }
    // A line such as "a b" is ignored altogether, and its pending comments wait for the next line.
    if (*rest != '=' && *rest != '\0') {
        return;
    }
    // An '=' with nothing after it, or no '=' at all, stores an empty value, and an existing item
    // with that key then loses its comments.
    char value[READ_WORD_SIZE];
    // The value starts after '=' with leading whitespace skipped, and runs to the line's end or a
    // carriage return, keeping trailing spaces.
    if (*rest == '=' && CStrUtil::CopyNWord(value, rest + 1, "\r\n", sizeof(value)) > 0) {
        InsertItem(section, key, value, *pending);
        *pending = nullptr;
    } else {
        // An item without a value leaves the comments for the next line.
        InsertItem(section, key, "", nullptr);
    }
}

int CIniX::Write()
{
    FILE *file = isEmpty(m_szFileName) ? nullptr : fopen(m_szFileName, "w");
    if (file == nullptr) {
        return 0;
    }
    WriteTo(file);
    fflush(file);
    fclose(file);
    return 1;
}

void CIniX::PrintData()
{
    WriteTo(stdout);
    fflush(stdout);
}

void CIniX::WriteTo(FILE *file) const
{
    // Writes each section as its comments, its header, its items each after their own comments,
    // and a blank line; Read rebuilds the same lists from this.
    for (const _INISECTION *section = m_pSection; section != nullptr; section = section->pNext) {
        for (const _COMMENT *c = section->pComment; c != nullptr; c = c->pNext) {
            fprintf(file, "#%s\n", c->szText);
        }
        fprintf(file, "[%s]\n", section->szName);
        for (const _INIITEM *item = section->pItem; item != nullptr; item = item->pNext) {
            for (const _COMMENT *c = item->pComment; c != nullptr; c = c->pNext) {
                fprintf(file, "#%s\n", c->szText);
            }
            fprintf(file, "%s=%s\n", item->szKey, item->szValue);
        }
        fprintf(file, "\n");
    }
}

char *CIniX::GetStringValue(const char *section, const char *key, char *out, size_t outSize)
{
    if (out == nullptr || outSize == 0) {
        return nullptr;
    }
    out[0] = '\0';
    // If the file no longer opens, Read drops every section and the lookup fails.
    Read();
    _INIITEM *item = FindItem(FindSection(section), key);
    if (item == nullptr) {
        return nullptr;
    }
    copyText(out, item->szValue, outSize);
    return out;
}

const char *CIniX::SetStringValue(const char *section, const char *key, const char *value, const char *comment)
{
    _COMMENT *comments = nullptr;
    if (comment != nullptr) {
        InsertComment(&comments, comment);
    }
    // A null comment removes any comments the item had.
    _INIITEM *item = InsertItem(section, key, value, comments);
    if (item == nullptr) {
        return nullptr;
    }
    // The stored value is returned whether or not Write managed to open the file.
    Write();
    return item->szValue;
}

_INISECTION *CIniX::FindOrAddSection(const char *name)
{
    if (isEmpty(name)) {
        return nullptr;
    }
    _INISECTION *section = FindSection(name);
    if (section == nullptr) {
        // New sections go at the tail to keep file order.
        section = new _INISECTION{};
        copyText(section->szName, name, sizeof(section->szName));
        _INISECTION **tail = &m_pSection;
        while (*tail != nullptr) {
            tail = &(*tail)->pNext;
        }
        *tail = section;
    }
    return section;
}

_INISECTION *CIniX::InsertSection(const char *name, _COMMENT *comments)
{
    _INISECTION *section = FindOrAddSection(name);
    if (section == nullptr) {
        RemoveComment(comments);
        return nullptr;
    }
    // A repeated header replaces the section's earlier comments with the new ones.
    RemoveComment(section->pComment);
    section->pComment = comments;
    return section;
}

_INIITEM *CIniX::InsertItem(const char *section, const char *key, const char *value, _COMMENT *comments)
{
    // A null or empty key or a null value inserts nothing; an empty value string is allowed.
    _INISECTION *owner = isEmpty(key) || value == nullptr ? nullptr : FindOrAddSection(section);
    if (owner == nullptr) {
        RemoveComment(comments);
        return nullptr;
    }
    _INIITEM *item = FindItem(owner, key);
    if (item == nullptr) {
        item = new _INIITEM{};
        copyText(item->szKey, key, sizeof(item->szKey));
        _INIITEM **tail = &owner->pItem;
        while (*tail != nullptr) {
            tail = &(*tail)->pNext;
        }
        *tail = item;
    }
    copyText(item->szValue, value, sizeof(item->szValue));
    RemoveComment(item->pComment);
    item->pComment = comments;
    return item;
}

_INISECTION *CIniX::FindSection(const char *name)
{
    if (name == nullptr) {
        return nullptr;
    }
    for (_INISECTION *section = m_pSection; section != nullptr; section = section->pNext) {
        if (strcasecmp(section->szName, name) == 0) {
            return section;
        }
    }
    return nullptr;
}

_INIITEM *CIniX::FindItem(_INISECTION *section, const char *key)
{
    if (section == nullptr || key == nullptr) {
        return nullptr;
    }
    for (_INIITEM *item = section->pItem; item != nullptr; item = item->pNext) {
        if (strcasecmp(item->szKey, key) == 0) {
            return item;
        }
    }
    return nullptr;
}

_COMMENT *CIniX::InsertComment(_COMMENT **head, const char *text)
{
    if (head == nullptr) {
        return nullptr;
    }
    auto *comment = new _COMMENT{};
    copyText(comment->szText, text != nullptr ? text : "", sizeof(comment->szText));
    while (*head != nullptr) {
        head = &(*head)->pNext;
    }
    *head = comment;
    return comment;
}

void CIniX::RemoveComment(_COMMENT *comments)
{
    while (comments != nullptr) {
        _COMMENT *next = comments->pNext;
        delete comments;
        comments = next;
    }
}

void CIniX::RemoveAllItem()
{
    while (m_pSection != nullptr) {
        _INISECTION *section = m_pSection;
        m_pSection = section->pNext;
        while (section->pItem != nullptr) {
            _INIITEM *item = section->pItem;
            section->pItem = item->pNext;
            RemoveComment(item->pComment);
            delete item;
        }
        RemoveComment(section->pComment);
        delete section;
    }
}

char *CIniX::Trim_left(char *text)
{
    return CStrUtil::Trim_left(text);
}
