#pragma once
// Vietnamese typing in the composer's body: a base letter followed by mark keys ("^" "("
// ")" for circumflex, breve, horn; "'" "`" "?" "~" "." for the tones; "dd"/"DD" for đ/Đ)
// becomes the precomposed letter. Widget-free: each key is answered with "type normally"
// or "replace the character before the caret with this letter and swallow the key"; the
// editor applies the replacement itself (no clipboard, no synthetic keys).
#include <QChar>
#include <QString>

// One entry of a vowel chooser: the letter and its class (R replaces the character before
// the caret when picked right after a letter the method made; S is the shifted class).
struct TVowelEntry {
    char16_t Letter;
    char Class; // 'R' or 'S'
};

struct TVowelChooser {
    const char* Caption; // "A", "E", "I", "O", "U", "Y", "Ð"
    const TVowelEntry* Entries;
    int Count;
};

// The seven choosers in the order A, E, I, O, U, Y, Ð.
const TVowelChooser* VowelChoosers();
constexpr int VowelChooserCount = 7;

class TVietTyping {
public:
    struct Answer {
        bool Replace = false; // swallow the key and replace the character before the caret
        QString Letter;
    };

    QString PendingVowel;
    bool ReplacePrevious = false;

    // The key `k` typed with `before` the character right before the caret (null at the
    // start of a paragraph). A state only applies to the character that set it: when
    // `before` differs, the state is dropped first.
    Answer KeyPress(QChar k, QChar before);
    // Enter, Backspace, Delete, a selection, a click or a caret move.
    void Reset();
    // A chooser entry picked with the mouse, `before` the character before the caret:
    // true when the letter replaces that character (right after a letter the method or a
    // chooser made), false when it is inserted.
    bool ChooserPick(int chooser, int index, QChar before);

private:
    void madeLetter(QChar letter);
    QChar expected; // the character the state belongs to
};

// The language list: caption, charset and sample text of each entry (the last is empty).
struct TLanguageSample {
    const char* Caption;
    const char* Charset;
    const char16_t* Sample;
};
const TLanguageSample* LanguageSamples();
constexpr int LanguageSampleCount = 12;
constexpr int VietnameseLanguageIndex = 10;
