/*
 * Rules for Favorites file names. NameProblem rejects typed names that cannot be used, SafeName
 * turns any text into a usable name, and UniqueFileName adds " (n)" tails checked against a
 * per-folder TNameSet. Lengths are counted in UTF-8 bytes against MaxFileNameBytes, with the 4
 * bytes of ".url" reserved for shortcuts.
 */
#include "datamgr/FavoriteNames.h"

namespace datamgr {

namespace {
const QString UrlSuffix = QStringLiteral(".url");

int utf8Length(const QString& s) { return int(s.toUtf8().size()); }

// Cuts s so that s + suffix fits in the file-name limit, never inside a character.
QString fitted(QString s, const QString& suffix) {
    // With ".url" the room is 251 bytes. A surrogate pair is dropped as a whole, and trailing
    // blanks exposed by the cut are trimmed.
    const int room = MaxFileNameBytes - utf8Length(suffix);
    while (!s.isEmpty() && utf8Length(s) > room) {
        s.chop(1);
        if (!s.isEmpty() && s.back().isHighSurrogate())
            s.chop(1);
    }
    return s.trimmed();
}
} // namespace

QString WithoutUrlSuffix(const QString& name) {
    return name.endsWith(UrlSuffix, Qt::CaseInsensitive) ? name.chopped(UrlSuffix.size()) : name;
}

QString NameProblem(const QString& typed, bool shortcut) {
    const QString name = shortcut ? WithoutUrlSuffix(typed) : typed;
    // ".url" alone counts as empty once the suffix is dropped.
    if (name.trimmed().isEmpty())
        return QStringLiteral("The name is empty.");
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("The name must not be \"%1\".").arg(name);
    if (name.contains(QLatin1Char('/')))
        return QStringLiteral("The name must not contain \"/\".");
    if (name.contains(QLatin1Char('\\')))
        return QStringLiteral("The name must not contain \"\\\".");
    for (QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QStringLiteral("The name must not contain control characters.");
    // For a shortcut, 252 bytes plus ".url" make 256 and fail; the message then gives 251 as the
    // limit.
    if (utf8Length(name) + (shortcut ? utf8Length(UrlSuffix) : 0) > MaxFileNameBytes)
        return QStringLiteral("The name is too long (at most %1 bytes).").arg(MaxFileNameBytes - (shortcut ? 4 : 0));
    return {};
}

QString SafeName(const QString& text, bool shortcut, const QString& fallback) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            out += QLatin1Char('-');
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += QLatin1Char(' ');
        else
            out += c;
    }
    // Example: "a/b", a tab and "c.URL" give "a-b c.URL" here and "a-b c" once the suffix is
    // dropped below.
    out = out.simplified();
    if (shortcut)
        out = WithoutUrlSuffix(out).trimmed();
    // Every leading dot goes, so "..." leaves nothing and the fallback is returned.
    while (out.startsWith(QLatin1Char('.')))
        out.remove(0, 1);
    out = fitted(out.trimmed(), shortcut ? UrlSuffix : QString());
    return out.isEmpty() ? fallback : out;
}

QString UniqueFileName(const QString& name, bool shortcut, TNameSet& names) {
    const QString suffix = shortcut ? UrlSuffix : QString();
    QString candidate = name + suffix;
    const QString key = candidate.toLower();
    // Counting resumes where the last call for this name stopped: with "news.url" taken, the first
    // call gives "News (2).url" and stores 3, and the next call starts at 3.
    int n = names.NextNumber.value(key, 2);
    while (names.Taken.contains(candidate.toLower())) {
        const QString tail = QStringLiteral(" (%1)").arg(n++);
        // The name is cut so that it still fits together with the number and the suffix.
        candidate = fitted(name, tail + suffix) + tail + suffix;
    }
    names.NextNumber.insert(key, n);
    names.Taken.insert(candidate.toLower());
    return candidate;
}

} // namespace datamgr
