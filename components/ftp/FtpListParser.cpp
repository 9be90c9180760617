#include "components/ftp/FtpListParser.h"

#include <QList>
#include <QRegularExpression>
#include <QVarLengthArray>

#include <limits>

namespace {

struct Token {
    QStringView text; // a view into the line being parsed
    qsizetype start;
    qsizetype end;
};

// Listings are nearly always ASCII: those characters are classified without a table
// look-up.
bool IsSpace(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u == u' ' || (u >= u'\t' && u <= u'\r');
    return c.isSpace();
}

bool IsLetter(QChar c) {
    const char16_t u = c.unicode() | 0x20;
    if (c.unicode() < 0x80)
        return u >= u'a' && u <= u'z';
    return c.isLetter();
}

// Views, not copies: a listing of thousands of lines is tokenized without an allocation
// per column.
QVarLengthArray<Token, 16> Tokenize(QStringView line) {
    QVarLengthArray<Token, 16> tokens;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n) {
        while (i < n && IsSpace(line[i]))
            ++i;
        if (i >= n)
            break;
        const qsizetype start = i;
        while (i < n && !IsSpace(line[i]))
            ++i;
        tokens.append({line.sliced(start, i - start), start, i});
    }
    return tokens;
}

bool AllDigits(QStringView s) {
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

bool IsMonthWord(QStringView s) {
    if (s.size() < 3 || s.size() > 5)
        return false;
    for (QChar c : s)
        if (!IsLetter(c) && c != u'.')
            return false;
    return true;
}

bool IsDay(QStringView s) {
    if (s.size() > 2 || !AllDigits(s))
        return false;
    int d = 0;
    for (QChar c : s)
        d = d * 10 + (c.unicode() - u'0');
    return d >= 1 && d <= 31;
}

// "h:mm", "hh:mm" or a four-digit year.
bool IsTimeOrYear(QStringView s) {
    const qsizetype colon = s.indexOf(u':');
    if (colon < 0)
        return s.size() == 4 && AllDigits(s);
    return (colon == 1 || colon == 2) && s.size() == colon + 3 && AllDigits(s.left(colon)) &&
           AllDigits(s.mid(colon + 1));
}

bool IsUnixMode(QStringView s) {
    if (s.size() < 10 || s.size() > 11)
        return false;
    switch (s[0].unicode()) {
    case u'-': case u'd': case u'l': case u'b': case u'c': case u'p': case u's': case u'D': case u'L':
        break;
    default:
        return false;
    }
    for (int i = 1; i < 10; ++i) {
        switch (s[i].unicode()) {
        case u'r': case u'w': case u'x': case u's': case u'S': case u't': case u'T': case u'l': case u'L': case u'-':
            continue;
        default:
            return false;
        }
    }
    return s.size() == 10 || s[10] == u'+' || s[10] == u'@' || s[10] == u'.';
}

// The size column; pure-ftpd may run the group into it ("ftpadmin125435904").
std::optional<qint64> SizeOf(QStringView s) {
    qsizetype i = s.size();
    while (i > 0 && s[i - 1] >= u'0' && s[i - 1] <= u'9')
        --i;
    if (i == s.size())
        return std::nullopt;
    qint64 v = 0;
    for (; i < s.size(); ++i) {
        const int digit = s[i].unicode() - u'0';
        if (v > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::nullopt; // beyond what a size can be
        v = v * 10 + digit;
    }
    return v;
}

std::optional<TFtpListEntry> ParseUnix(const QString& line, const QVarLengthArray<Token, 16>& t) {
    if (t.size() < 5 || !IsUnixMode(t[0].text))
        return std::nullopt;
    // Month-first dates are the common form; day-first (some locales) only when no
    // month-first date is found, since owner names can look like month words.
    for (const bool dayFirst : {false, true}) {
        for (qsizetype i = 2; i + 3 < t.size(); ++i) {
            const QStringView a = t[i].text;
            const QStringView b = t[i + 1].text;
            if (!(dayFirst ? IsDay(a) && IsMonthWord(b) : IsMonthWord(a) && IsDay(b)) ||
                !IsTimeOrYear(t[i + 2].text))
                continue;
            const auto size = SizeOf(t[i - 1].text);
            if (!size)
                continue;
            TFtpListEntry e;
            const char16_t type = t[0].text[0].unicode() | 0x20; // the mode is ASCII
            e.IsDir = type == u'd';
            e.IsLink = type == u'l';
            e.Size = e.IsDir ? 0 : *size;
            // The three date columns, one space apart.
            e.FileTime.reserve(a.size() + b.size() + t[i + 2].text.size() + 2);
            e.FileTime.append(a).append(u' ').append(b).append(u' ').append(t[i + 2].text);
            // The time or year is a column five wide ("16:50", " 2003", or "2003 " as some
            // servers align it) and one space; the name starts right after, so a name
            // with leading spaces keeps them.
            qsizetype nameStart = t[i + 2].end + 1;
            const qsizetype column = t[i + 1].end + 7;
            if (column > nameStart && column <= t[i + 3].start)
                nameStart = column;
            QString name = line.mid(nameStart);
            if (e.IsLink) {
                const qsizetype arrow = name.indexOf(QStringLiteral(" -> "));
                if (arrow >= 0) {
                    e.LinkTarget = name.mid(arrow + 4);
                    name.truncate(arrow);
                }
            }
            if (name.isEmpty()) // a link target alone names nothing
                continue;
            e.Name = name;
            return e;
        }
    }
    return std::nullopt;
}

std::optional<TFtpListEntry> ParseDos(const QString& line) {
    static const QRegularExpression re(
        QStringLiteral("^(\\d{1,2}-\\d{1,2}-\\d{2,4})\\s+(\\d{1,2}:\\d{2}\\s*(?:[AaPp][Mm])?)\\s+(<"
                       "DIR>|\\d+)( +)(.*)$"));
    const auto m = re.match(line);
    if (!m.hasMatch())
        return std::nullopt;
    TFtpListEntry e;
    e.IsDir = m.captured(3) == QStringLiteral("<DIR>");
    // A size is followed by one space, "<DIR>" by ten; spaces beyond those begin the name.
    const qsizetype gap = m.capturedLength(4);
    const qsizetype padding = e.IsDir ? qMin<qsizetype>(gap, 10) : 1;
    e.Name = line.mid(m.capturedStart(4) + padding);
    if (e.Name.trimmed().isEmpty())
        return std::nullopt;
    e.Size = e.IsDir ? 0 : m.captured(3).toLongLong();
    e.FileTime = m.captured(1) + u' ' + m.captured(2);
    return e;
}

} // namespace

std::optional<TFtpListEntry> ParseFtpListLine(const QString& raw) {
    QString line = raw;
    while (line.endsWith(u'\r') || line.endsWith(u'\n'))
        line.chop(1);
    const auto tokens = Tokenize(line);
    if (tokens.isEmpty())
        return std::nullopt;
    if (auto e = ParseUnix(line, tokens))
        return e;
    return ParseDos(line);
}
