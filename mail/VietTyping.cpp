/*
 * Turns keystrokes into single letters taken from the chooser tables: a vowel or d key sets
 * PendingVowel, and a later mark key looks up the rule for that pending text and yields one
 * letter. KeyPress and ChooserPick share PendingVowel, ReplacePrevious and expected; each made
 * letter is recorded as expected, and a state is kept only while the character before the cursor
 * is that letter. The Answer tells the caller whether to replace the previous character and with
 * what. Reset clears all three.
 */
#include "mail/VietTyping.h"

#include <cstring>

namespace {
// Each entry pairs a code point with 'R' or 'S'; rules below pick entries by index, so reordering
// a table changes which letter a rule makes.
#define R(c) {c, 'R'}
#define S(c) {c, 'S'}
const TVowelEntry chooserA[] = {
    R(0x00E0), R(0x00E1), S(0x00E2), S(0x00E3), S(0x0103), R(0x1EA1), S(0x1EA3), R(0x1EA5), R(0x1EA7),
    S(0x1EA9), S(0x1EAB), R(0x1EAD), R(0x1EAF), R(0x1EB1), S(0x1EB3), S(0x1EB5), R(0x1EB7), R(0x00C0),
    R(0x00C1), S(0x00C2), S(0x00C3), S(0x0102), R(0x1EA0), S(0x1EA2), R(0x1EA4), R(0x1EA6), S(0x1EA8),
    S(0x1EAA), R(0x1EAC), R(0x1EAE), R(0x1EB0), S(0x1EB2), S(0x1EB4), R(0x1EB6)};
const TVowelEntry chooserE[] = {R(0x00E8), R(0x00E9), S(0x00EA), R(0x1EB9), S(0x1EBB), S(0x1EBD), R(0x1EBF), R(0x1EC1),
                                S(0x1EC3), S(0x1EC5), R(0x1EC7), R(0x00C8), R(0x00C9), S(0x00CA), R(0x1EB8), S(0x1EBA),
                                S(0x1EBC), R(0x1EBE), R(0x1EC0), S(0x1EC2), S(0x1EC4), R(0x1EC6)};
const TVowelEntry chooserI[] = {R(0x00EC), R(0x00ED), S(0x0129), S(0x1EC9), R(0x1ECB),
                                R(0x00CC), R(0x00CD), S(0x0128), S(0x1EC8), R(0x1ECA)};
const TVowelEntry chooserO[] = {
    R(0x00F2), R(0x00F3), S(0x00F4), S(0x00F5), S(0x01A1), R(0x1ECD), S(0x1ECF), R(0x1ED1), R(0x1ED3),
    S(0x1ED5), S(0x1ED7), R(0x1ED9), R(0x1EDB), R(0x1EDD), S(0x1EDF), S(0x1EE1), R(0x1EE3), R(0x00D2),
    R(0x00D3), S(0x00D4), S(0x00D5), S(0x01A0), R(0x1ECC), S(0x1ECE), R(0x1ED0), R(0x1ED2), S(0x1ED4),
    S(0x1ED6), R(0x1ED8), R(0x1EDA), R(0x1EDC), S(0x1EDE), S(0x1EE0), R(0x1EE2)};
const TVowelEntry chooserU[] = {R(0x00F9), R(0x00FA), S(0x0169), S(0x01B0), R(0x1EE5), S(0x1EE7), R(0x1EE9), R(0x1EEB),
                                S(0x1EED), S(0x1EEF), R(0x1EF1), R(0x00D9), R(0x00DA), S(0x01AF), R(0x1EE4), S(0x1EE6),
                                R(0x1EE8), R(0x1EEA), S(0x1EEC), S(0x1EEE), R(0x1EF0), S(0x0168)};
const TVowelEntry chooserY[] = {R(0x1EF3), R(0x1EF5), S(0x1EF7), S(0x1EF9), R(0x00FD),
                                R(0x00DD), R(0x1EF2), R(0x1EF4), S(0x1EF6), S(0x1EF8)};
const TVowelEntry chooserD[] = {R(0x0111), S(0x0110)};
#undef R
#undef S

// Each count must equal its table's length (34, 22, 10, 34, 22, 10, 2); ChooserPick bounds picks
// by it.
const TVowelChooser choosers[] = {{"A", chooserA, 34}, {"E", chooserE, 22}, {"I", chooserI, 10}, {"O", chooserO, 34},
                                  {"U", chooserU, 22}, {"Y", chooserY, 10}, {"\xC3\x90", chooserD, 2}};
// Indexes into choosers, in the same order.
enum { A, E, I, O, U, Y, D };

// Typing rules: pending vowel, chooser, the entry for each key of "`'?~.^()" (-1: none),
// and the next pending vowel after "^", "(" and ")".
struct Rule {
    // Matched exactly against PendingVowel.
    const char* pending;
    int chooser;
    // One slot per MarkKeys position; -1 means the key is typed plainly.
    int entry[8];
    // Used for columns 5 to 7; a null or absent entry clears PendingVowel.
    const char* next[3];
};
// A key's position here is its column in Rule::entry: ` is 0, ' is 1, ? 2, ~ 3, . 4, ^ 5, ( 6, )
// 7.
const char MarkKeys[] = "`'?~.^()";
// Searched in order for the first exact match. E.g. pending "a" and key ^: column 5 gives entry 2
// of chooserA and PendingVowel becomes "a^"; a following ' then uses rule "a^", column 1, entry 7.
const Rule rules[] = {
    {"A(", A, {30, 29, 31, 32, 33, -1, -1, -1}, {}},
    {"A^", A, {25, 24, 26, 27, 28, -1, -1, -1}, {}},
    {"a(", A, {13, 12, 14, 15, 16, -1, -1, -1}, {}},
    {"a^", A, {8, 7, 9, 10, 11, -1, -1, -1}, {}},
    {"A", A, {17, 18, 23, 20, 22, 19, 21, -1}, {"A^", "A(", nullptr}},
    {"a", A, {0, 1, 6, 3, 5, 2, 4, -1}, {"a^", "a(", nullptr}},
    {"e", E, {0, 1, 4, 5, 3, 2, -1, -1}, {"e^", nullptr, nullptr}},
    {"E", E, {11, 12, 15, 16, 14, 13, -1, -1}, {"E^", nullptr, nullptr}},
    {"e^", E, {7, 6, 8, 9, 10, -1, -1, -1}, {}},
    {"E^", E, {18, 17, 19, 20, 21, -1, -1, -1}, {}},
    {"i", I, {0, 1, 3, 2, 4, -1, -1, -1}, {}},
    {"I", I, {5, 6, 8, 7, 9, -1, -1, -1}, {}},
    {"o", O, {0, 1, 6, 3, 5, 2, -1, 4}, {"o^", nullptr, "o)"}},
    {"o^", O, {8, 7, 9, 10, 11, -1, -1, -1}, {}},
    {"o)", O, {13, 12, 14, 15, 16, -1, -1, -1}, {}},
    {"O", O, {17, 18, 23, 20, 22, 19, -1, 21}, {"O^", nullptr, "O)"}},
    {"O^", O, {25, 24, 26, 27, 28, -1, -1, -1}, {}},
    {"O)", O, {30, 29, 31, 32, 33, -1, -1, -1}, {}},
    {"u", U, {0, 1, 5, 2, 4, -1, -1, 3}, {nullptr, nullptr, "u)"}},
    {"u)", U, {7, 6, 8, 9, 10, -1, -1, -1}, {}},
    {"U", U, {11, 12, 15, 21, 14, -1, -1, 13}, {nullptr, nullptr, "U)"}},
    {"U)", U, {17, 16, 18, 19, 20, -1, -1, -1}, {}},
    {"y", Y, {0, 4, 2, 3, 1, -1, -1, -1}, {}},
    {"Y", Y, {6, 5, 8, 9, 7, -1, -1, -1}, {}},
};

// Ends with an all-empty entry.
const TLanguageSample samples[] = {
    {"Arabic   (ISO-8859-6)", "ISO-8859-6", u"بكم, بأي ثمن, كيف حضرت"},
    {"Chinese  (Big5)", "big5", u"今天怎么样？"},
    {"Euro-symbol (UTF-8)", "UTF-8", u"ö ä ü € ¤ €"},
    {"Korean   (KSC5601)", "KSC5601", u"오늘 어떠세요?"},
    {"Greek   (ISO-8859-7)", "iso-8859-7", u"πωσ ενικό και πλυθιντικό"},
    {"Hebrew (Windows-1255)", "windows-1255", u"בראשית ויקרא דברים"},
    {"Hindi   (UTF-8)", "UTF-8", u"मेरा जीवन तो है तेरा साया"},
    {"Japanese (Shift-JIS)", "Shift-JIS", u"今日どんな具合ですか。"},
    {"Russian  (GOST-13052) ", "GOST-13052", u"как вы сегодня?"},
    {"Thai   (Windows-874)", "Windows-874", u"เพียงเท่านี๊ เพียงเท่านั๊น"},
    {"Vietnamese (UTF-7)", "UTF-7", u"Đoàn kết là sức mạnh.\r\nChia rẻ là tự hủy."},
    {"", "", u""},
};

// Y counts as a vowel.
bool isVowel(QChar k) { return QStringLiteral("AEIOUYaeiouy").contains(k); }
} // namespace

const TVowelChooser* VowelChoosers() { return choosers; }
const TLanguageSample* LanguageSamples() { return samples; }

void TVietTyping::Reset() {
    PendingVowel.clear();
    ReplacePrevious = false;
    expected = QChar();
}

void TVietTyping::madeLetter(QChar letter) {
    // Each made letter becomes the one the next key expects in front of it.
    ReplacePrevious = true;
    expected = letter;
}

TVietTyping::Answer TVietTyping::KeyPress(QChar k, QChar before) {
    // A state belongs to the character that set it; anything else in front drops it.
    if ((!PendingVowel.isEmpty() || ReplacePrevious) && before != expected)
        Reset();
    // Space ends the word: the pending text and the replacement both go.
    if (k == QLatin1Char(' ')) {
        PendingVowel.clear();
        ReplacePrevious = false;
    } else if (isVowel(k)) {
        // A vowel always restarts the pending text, e.g. "o" then "a" leaves "a".
        PendingVowel = k;
        expected = k;
    } else if (k == QLatin1Char('d') || k == QLatin1Char('D')) {
        // A run of "d"/"D" keys; after a vowel it starts afresh, so "add" gives "ađ".
        const bool run = !PendingVowel.isEmpty() && PendingVowel.count(QLatin1Char('d')) + PendingVowel.count(QLatin1Char('D')) ==
                                                      PendingVowel.size();
        // Extends only a pending run made solely of d/D; e.g. "d" then "d" gives "dd".
        PendingVowel = run ? PendingVowel + k : QString(k);
        expected = k;
    }
    if (k == QLatin1Char('\t') || k == QLatin1Char(' ')) {
        // Matters for Tab, since space has already cleared it: a lone d or D cannot pair with a d
        // typed later.
        if (PendingVowel == QLatin1String("d") || PendingVowel == QLatin1String("D"))
            PendingVowel.clear();
        ReplacePrevious = false;
    }
    // A mixed pair keeps only the later key, so "dD" restarts the run as "D".
    if (PendingVowel == QLatin1String("dD"))
        PendingVowel = QStringLiteral("D");
    else if (PendingVowel == QLatin1String("Dd"))
        PendingVowel = QStringLiteral("d");
    if (PendingVowel == QLatin1String("dd") || PendingVowel == QLatin1String("DD")) {
        // Index 0 for "dd", 1 for "DD"; the letter is made at once and the pending text cleared.
        const QChar letter(chooserD[PendingVowel == QLatin1String("dd") ? 0 : 1].Letter);
        PendingVowel.clear();
        madeLetter(letter);
        return {true, QString(letter)};
    }
    // strchr also finds the terminator for a null key, hence the separate isNull test; non-ASCII
    // keys are never marks.
    const char* mark = k.unicode() < 128 ? std::strchr(MarkKeys, char(k.unicode())) : nullptr;
    if (!mark || k.isNull() || PendingVowel.isEmpty())
        return {};
    const int column = int(mark - MarkKeys);
    for (const Rule& rule : rules) {
        if (PendingVowel != QLatin1String(rule.pending))
            continue;
        const int entry = rule.entry[column];
        if (entry < 0)
            return {}; // no rule for this key: typed as it is
        const QChar letter(choosers[rule.chooser].Entries[entry].Letter);
        // A tone key (columns 0 to 4) clears the pending text, so a second tone is typed plainly;
        // ^, ( and ) move on to the next rule's text, e.g. "o" with ) becomes "o)".
        PendingVowel = column >= 5 && rule.next[column - 5] ? QString::fromLatin1(rule.next[column - 5]) : QString();
        madeLetter(letter);
        return {true, QString(letter)};
    }
    // Pending text with no rule, such as a lone "d", gives an empty answer.
    return {};
}

bool TVietTyping::ChooserPick(int chooser, int index, QChar before) {
    // Out-of-range picks change nothing and return false.
    if (chooser < 0 || chooser >= VowelChooserCount || index < 0 || index >= choosers[chooser].Count)
        return false;
    const QChar letter(choosers[chooser].Entries[index].Letter);
    // Right after a letter the method or a chooser made, both classes replace it.
    const bool replace = ReplacePrevious && !expected.isNull() && before == expected;
    PendingVowel.clear();
    madeLetter(letter);
    return replace;
}
