/*
 * Converts between a site's persistent cookies and the tab-separated lines of its cookie file, and
 * maps cookie domains to site names and file names. FormatCookieFile puts a header line first,
 * then the result of FormatCookieLine for each cookie, leaving out any cookie that cannot be
 * written. ParseCookieFile reverses this, keeping only well-formed, unexpired lines and counting
 * the others. Both sides count the HttpOnly prefix against MaxCookieLineBytes, so a line written
 * here is never refused as too long when it is read back.
 */
#include "components/cookies/CookieFile.h"

#include <QByteArrayList>

namespace cookies {

namespace {
const QByteArray HttpOnlyPrefix = QByteArrayLiteral("#HttpOnly_");

// A tab or line end inside a field would split the line into the wrong fields when it is read
// back.
bool Writable(const QByteArray& field) {
    for (char c : field)
        if (c == '\t' || c == '\n' || c == '\r' || c == '\0')
            return false;
    return true;
}
} // namespace

QString SiteOfDomain(const QString& domain) {
    QString site = domain.trimmed().toLower();
    // Strips every leading dot, so "..example.com" also gives "example.com".
    while (site.startsWith(QLatin1Char('.')))
        site.remove(0, 1);
    return site;
}

QString CookieFileName(const QString& site) {
    QString name;
    name.reserve(site.size());
    for (QChar c : site) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
                           c == QLatin1Char('-') || c == QLatin1Char('_');
        // Each disallowed character becomes one "_", so "a:b" and "a_b" both map to "a_b.txt".
        name += plain ? c : QLatin1Char('_');
    }
    // Truncating happens before the checks below, and ".txt" is appended afterwards, so the result
    // has at most 204 characters.
    name.truncate(200);
    // "." or ".." would name the folder itself or its parent.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("_");
    return name + QStringLiteral(".txt");
}

QString SiteOfFileName(const QString& fileName) {
    // The match ignores case, so "Example.TXT" gives "Example"; a name without the suffix is
    // returned unchanged.
    return fileName.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive) ? fileName.chopped(4) : fileName;
}

QByteArray FormatCookieLine(const QNetworkCookie& c) {
    // A session cookie has no expiry to write, and an empty domain would give an empty first
    // field, which ParseCookieFile refuses.
    if (c.isSessionCookie() || c.domain().isEmpty())
        return {};
    const QByteArray domain = c.domain().toUtf8();
    const QByteArray path = c.path().isEmpty() ? QByteArrayLiteral("/") : c.path().toUtf8();
    for (const QByteArray& field : {domain, path, c.name(), c.value()})
        if (!Writable(field))
            return {};
    if (c.name().isEmpty() && c.value().isEmpty())
        return {};
    QByteArray line;
    if (c.isHttpOnly())
        line += HttpOnlyPrefix;
    // The second field is TRUE when the domain starts with a dot, as in
    // ".example.com<TAB>TRUE<TAB>/<TAB>FALSE<TAB><seconds><TAB>id<TAB>1".
    line += domain + '\t' + (domain.startsWith('.') ? "TRUE" : "FALSE") + '\t' + path + '\t' +
            (c.isSecure() ? "TRUE" : "FALSE") + '\t' + QByteArray::number(c.expirationDate().toSecsSinceEpoch()) + '\t' +
            c.name() + '\t' + c.value();
    return line.size() <= MaxCookieLineBytes ? line : QByteArray();
}

QByteArray FormatCookieFile(const QList<QNetworkCookie>& cookies) {
    // The header starts with '#', so ParseCookieFile skips it as a comment.
    QByteArray text = QByteArrayLiteral("# Netscape HTTP Cookie File\n");
    for (const QNetworkCookie& c : cookies) {
        const QByteArray line = FormatCookieLine(c);
        if (!line.isEmpty())
            text += line + '\n';
    }
    return text;
}

TCookieFileContent ParseCookieFile(const QByteArray& text, const QDateTime& now) {
    TCookieFileContent out;
    // Everything past the bound counts as one unreadable entry, however many lines it holds.
    const QByteArray bounded = text.left(MaxCookieFileBytes);
    if (text.size() > bounded.size())
        ++out.Unreadable;
    for (QByteArray line : bounded.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // Measured before the HttpOnly prefix is removed, just as FormatCookieLine counts the
        // prefix in its limit.
        const bool tooLong = line.size() > MaxCookieLineBytes;
        bool httpOnly = false;
        // Checked before the comment test: the prefix itself starts with '#', and HttpOnly lines
        // would otherwise be skipped as comments.
        if (line.startsWith(HttpOnlyPrefix)) {
            httpOnly = true;
            line.remove(0, HttpOnlyPrefix.size());
        } else if (line.trimmed().isEmpty() || line.startsWith('#')) {
            continue;
        }
        const QByteArrayList f = line.split('\t');
        // Once MaxCookiesPerFile cookies are kept, every further cookie line counts as unreadable.
        bool ok = f.size() == 7 && !tooLong && !f[0].isEmpty() &&
                  out.Cookies.size() < MaxCookiesPerFile;
        const qint64 expiry = ok ? f[4].toLongLong(&ok) : 0;
        // Both flag fields must be exactly "TRUE" or "FALSE", in upper case.
        if (!ok || (f[3] != "TRUE" && f[3] != "FALSE") || (f[1] != "TRUE" && f[1] != "FALSE")) {
            ++out.Unreadable;
            continue;
        }
        const QDateTime expires = QDateTime::fromSecsSinceEpoch(expiry, Qt::UTC);
        // An expiry of zero or less, or one not later than now, counts as expired rather than
        // unreadable.
        if (expiry <= 0 || expires <= now) {
            ++out.Expired;
            continue;
        }
        QNetworkCookie c(f[5], f[6]);
        c.setDomain(QString::fromUtf8(f[0]));
        c.setPath(QString::fromUtf8(f[2]));
        c.setSecure(f[3] == "TRUE");
        c.setHttpOnly(httpOnly);
        c.setExpirationDate(expires);
        out.Cookies << c;
    }
    return out;
}

} // namespace cookies
