// Line editing at the prompt when a user sits at a terminal: cursor keys and the usual
// control keys, history kept in ~/.orvcli_history, and Tab completion from the command
// catalog. Built on libedit.
#pragma once

#include <string>

struct editline;
struct history;

class CLineEditor {
public:
    enum class Result {
        Line,         // a line was entered (it ends with '\n')
        EndOfInput,   // the end-of-input key on an empty line
        Interrupted,  // the interrupt key abandoned the line
        HungUp,       // the terminal has gone away
    };

    // Lines holding this are never written to the history file, nor lines that the command
    // catalog says may give a secret.
    static constexpr const char *kSecretMarker = "password=";
    static constexpr int kHistoryLines = 1000;

    CLineEditor() = default;
    ~CLineEditor();
    CLineEditor(const CLineEditor &) = delete;
    CLineEditor &operator=(const CLineEditor &) = delete;

    // Takes over the terminal of standard input and output; false when either is not a
    // terminal. historyPath empty: no history file.
    bool Open(const char *program, const char *prompt, const std::string &historyPath);
    // Shows the prompt and reads one line.
    Result ReadLine(std::string &line);

    // ~/.orvcli_history, or empty when there is no home folder.
    static std::string DefaultHistoryPath();

private:
    static const char *Prompt(editline *el);
    static unsigned char OnTab(editline *el, int key);
    static unsigned char OnInterrupt(editline *el, int key);
    static unsigned char OnEndOfInput(editline *el, int key);
    void Remember(const std::string &line);
    void SaveHistory();

    editline *el_ = nullptr;
    history *history_ = nullptr;
    std::string prompt_;
    std::string historyPath_;
    bool interrupted_ = false;
};
