#pragma once
// The cookie files of the Cookies folder: one file per site, "<site>.txt", holding the
// site's persistent cookies as Netscape cookies.txt lines (the format curl and wget read):
//   domain <TAB> subdomains TRUE/FALSE <TAB> path <TAB> secure TRUE/FALSE <TAB> expiry (Unix
//   seconds) <TAB> name <TAB> value
// An HttpOnly cookie's domain carries the prefix "#HttpOnly_".
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QNetworkCookie>
#include <QString>

namespace cookies {

// Bounds of what is read from a cookie file.
constexpr qint64 MaxCookieFileBytes = 1 << 20;
constexpr int MaxCookieLineBytes = 8192;
constexpr int MaxCookiesPerFile = 1000;

// The site a cookie of this domain belongs to: the domain without its leading dot, in
// lower case (".localhost" and "localhost" are both "localhost").
QString SiteOfDomain(const QString& domain);
// "<site>.txt", the site reduced to letters, digits, ".", "-" and "_" (others become "_"),
// at most 200 characters; never "." or "..".
QString CookieFileName(const QString& site);
// The site a file name stands for ("localhost.txt" -> "localhost").
QString SiteOfFileName(const QString& fileName);

// One line, without the line end; empty when the cookie cannot be written as a line
// (a tab, line end or NUL in a field, no domain, a session cookie, longer than
// MaxCookieLineBytes).
QByteArray FormatCookieLine(const QNetworkCookie& cookie);
// The whole file: a header comment and one line per cookie, in the given order.
QByteArray FormatCookieFile(const QList<QNetworkCookie>& cookies);

struct TCookieFileContent {
    QList<QNetworkCookie> Cookies; // sound, unexpired lines
    int Expired = 0;               // lines dropped because their time had passed
    int Unreadable = 0;            // lines that are not cookie lines (comments excluded)
};
// Reads the text of a cookie file; lines past the bounds above count as unreadable.
TCookieFileContent ParseCookieFile(const QByteArray& text, const QDateTime& now);

} // namespace cookies
