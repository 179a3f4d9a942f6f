#include "shell/LineEditor.h"

#include <fcntl.h>
#include <histedit.h>
#include <poll.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/UniqueFd.h"
#include "shell/CommandCatalog.h"

namespace {

CLineEditor *Self(EditLine *el)
{
    void *self = nullptr;
    el_get(el, EL_CLIENTDATA, &self);
    return static_cast<CLineEditor *>(self);
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string CommonPrefix(const std::vector<std::string> &words)
{
    std::string prefix = words.front();
    for (const std::string &word : words) {
        size_t n = 0;
        while (n < prefix.size() && n < word.size() && prefix[n] == word[n]) {
            ++n;
        }
        prefix.resize(n);
    }
    return prefix;
}

std::vector<std::string> SplitWords(const std::string &text)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (!IsBlank(c)) {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    if (!word.empty()) {
        words.push_back(word);
    }
    return words;
}

// A line that may give a password: one its sub-command's definition says may carry a secret
// (sys changepwd, mail account password=, set password=), or any line holding the marker.
bool HoldsSecret(const std::string &line)
{
    const std::string marker = CLineEditor::kSecretMarker;
    for (size_t i = 0; i + marker.size() <= line.size(); ++i) {
        if (strncasecmp(line.c_str() + i, marker.c_str(), marker.size()) == 0) {
            return true;
        }
    }
    return CatalogLineMayHoldSecret(SplitWords(line));
}

}  // namespace

CLineEditor::~CLineEditor()
{
    if (el_ != nullptr) {
        el_end(el_);
    }
    if (history_ != nullptr) {
        history_end(history_);
    }
}

std::string CLineEditor::DefaultHistoryPath()
{
    const char *home = getenv("HOME");
    if (home == nullptr || *home == '\0') {
        const passwd *user = getpwuid(getuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    return home != nullptr && *home != '\0' ? std::string(home) + "/.orvcli_history" : "";
}

bool CLineEditor::Open(const char *program, const char *prompt, const std::string &historyPath)
{
    if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
        return false;
    }
    prompt_ = prompt;
    historyPath_ = historyPath;
    el_ = el_init(program, stdin, stdout, stderr);
    if (el_ == nullptr) {
        return false;
    }
    HistEvent event;
    history_ = history_init();
    history(history_, &event, H_SETSIZE, kHistoryLines);
    history(history_, &event, H_SETUNIQUE, 1);
    if (!historyPath_.empty()) {
        history(history_, &event, H_LOAD, historyPath_.c_str());
    }

    el_set(el_, EL_CLIENTDATA, this);
    el_set(el_, EL_EDITOR, "emacs");
    el_set(el_, EL_PROMPT, &CLineEditor::Prompt);
    el_set(el_, EL_HIST, history, history_);
    // The interrupt key reaches the editor as a key while a line is typed, so that it can
    // abandon the line; the shell ignores the signal itself.
    el_set(el_, EL_SETTY, "-d", "-isig", nullptr);
    // The wide form keeps libedit from copying the names, copies it never frees.
    el_wset(el_, EL_ADDFN, L"orv-complete", L"Complete a command word, sub-command or key", &CLineEditor::OnTab);
    el_wset(el_, EL_ADDFN, L"orv-interrupt", L"Abandon the line", &CLineEditor::OnInterrupt);
    el_wset(el_, EL_ADDFN, L"orv-end-of-input", L"End of input on an empty line, else delete",
            &CLineEditor::OnEndOfInput);
    el_set(el_, EL_BIND, "^I", "orv-complete", nullptr);
    el_set(el_, EL_BIND, "^C", "orv-interrupt", nullptr);
    el_set(el_, EL_BIND, "^D", "orv-end-of-input", nullptr);
    // As in other shells: Ctrl-U deletes back to the start of the line, Ctrl-W the word before.
    el_set(el_, EL_BIND, "^U", "vi-kill-line-prev", nullptr);
    el_set(el_, EL_BIND, "^W", "ed-delete-prev-word", nullptr);
    // libedit's own command line (Meta-x, and the characters it takes as Meta-x typed
    // without a meta key, U+00D8 and U+00F8) runs what follows as editor commands, and its
    // parser crashes on some lines, such as a lone quote: the keys do nothing, or insert
    // their character, as at any other prompt.
    el_set(el_, EL_BIND, "^[x", "ed-unassigned", nullptr);
    el_set(el_, EL_BIND, "^[X", "ed-unassigned", nullptr);
    el_wset(el_, EL_BIND, L"\u00d8", L"ed-insert", nullptr);
    el_wset(el_, EL_BIND, L"\u00f8", L"ed-insert", nullptr);
    return true;
}

const char *CLineEditor::Prompt(EditLine *el)
{
    return Self(el)->prompt_.c_str();
}

unsigned char CLineEditor::OnInterrupt(EditLine *el, int)
{
    Self(el)->interrupted_ = true;
    return CC_NEWLINE;
}

// Ctrl-D on an empty line ends the read quietly, so the prompt loop answers it as it answers
// the end-of-input key of a terminal without line editing; elsewhere it deletes the character
// under the cursor.
unsigned char CLineEditor::OnEndOfInput(EditLine *el, int)
{
    const LineInfo *info = el_line(el);
    if (info->buffer == info->lastchar) {
        return CC_EOF;
    }
    if (info->cursor == info->lastchar) {
        return CC_REFRESH_BEEP;
    }
    el_cursor(el, 1);
    el_deletestr(el, 1);
    return CC_REFRESH;
}

unsigned char CLineEditor::OnTab(EditLine *el, int)
{
    const LineInfo *info = el_line(el);
    const std::string before(info->buffer, info->cursor);
    size_t start = before.size();
    while (start > 0 && !IsBlank(before[start - 1])) {
        --start;
    }
    const std::string partial = before.substr(start);
    const std::vector<std::string> found = CatalogCompletions(SplitWords(before.substr(0, start)), partial);
    if (found.empty()) {
        return CC_REFRESH_BEEP;
    }
    // Command words match ignoring case: the typed part is replaced by the word as written.
    std::string replacement = CommonPrefix(found);
    if (found.size() == 1 && replacement.back() != '=') {
        replacement += ' ';
    }
    if (replacement.size() > partial.size()) {
        el_deletestr(el, static_cast<int>(partial.size()));
        el_insertstr(el, replacement.c_str());
        return CC_REFRESH;
    }
    // Nothing more to add: show what may follow.
    std::string list = "\n";
    for (const std::string &candidate : found) {
        list += candidate + "  ";
    }
    list += "\n";
    fputs(list.c_str(), stdout);
    fflush(stdout);
    return CC_REDISPLAY;
}

void CLineEditor::Remember(const std::string &line)
{
    std::string entry = line;
    while (!entry.empty() && IsBlank(entry.back())) {
        entry.pop_back();
    }
    if (entry.empty() || HoldsSecret(entry)) {
        return;
    }
    HistEvent event;
    history(history_, &event, H_ENTER, entry.c_str());
    SaveHistory();
}

void CLineEditor::SaveHistory()
{
    if (historyPath_.empty()) {
        return;
    }
    // Written beside the file and renamed over it, readable by its owner only, so a second
    // shell or a crash never leaves half a file and nobody else reads the commands.
    const std::string temporary = historyPath_ + ".new";
    CUniqueFd fd(open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) {
        return;
    }
    fchmod(fd.Get(), 0600);
    FILE *file = fdopen(fd.Get(), "w");
    if (file == nullptr) {
        unlink(temporary.c_str());
        return;
    }
    fd.Release();  // the stream closes it now
    HistEvent event;
    const bool written = history(history_, &event, H_SAVE_FP, file) >= 0;
    if (fclose(file) != 0 || !written || rename(temporary.c_str(), historyPath_.c_str()) != 0) {
        unlink(temporary.c_str());
    }
}

CLineEditor::Result CLineEditor::ReadLine(std::string &line)
{
    interrupted_ = false;
    // Into edit mode before the prompt shows: libedit would switch only at the first key, and
    // keys typed in between would be echoed twice, once by the terminal and once by the editor.
    el_set(el_, EL_PREP_TERM, 1);
    int count = 0;
    const char *text = el_gets(el_, &count);
    if (interrupted_) {
        // The abandoned line stays on the screen; the next prompt starts below it.
        fputs("\n", stdout);
        fflush(stdout);
        return Result::Interrupted;
    }
    if (text == nullptr || count <= 0) {
        // The end-of-input key and a terminal that has hung up both read as the end.
        pollfd terminal = {STDIN_FILENO, POLLIN, 0};
        const bool hungUp = count < 0 || (poll(&terminal, 1, 0) > 0 && (terminal.revents & (POLLHUP | POLLERR)) != 0);
        return hungUp ? Result::HungUp : Result::EndOfInput;
    }
    line.assign(text, static_cast<size_t>(count));
    Remember(line);
    return Result::Line;
}
