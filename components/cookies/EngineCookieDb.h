#pragma once
// The browser engine's own cookie database ("Cookies" in the profile's storage folder, an
// SQLite file of the Chromium schema, table "cookies"). The engine does not report the
// cookies it loads from there at start, so the mirror reads them from a private copy; the
// engine's file itself is never opened.
#include <QDateTime>
#include <QList>
#include <QNetworkCookie>
#include <QString>

namespace cookies {

constexpr qint64 MaxEngineDbBytes = 64 << 20;
constexpr int MaxEngineCookies = 100000;

struct TEngineCookies {
    bool Read = false;                // the database was read; Cookies is then the whole truth
    QString Why;                      // when not read: why not ("" = there is no database)
    QList<QNetworkCookie> Cookies;    // persistent, unexpired, readable in plain text
    int Encrypted = 0;                // cookies kept only encrypted (left out)
};

// Reads the persistent cookies of the engine's database at dbPath through a copy made in
// a private temporary folder. Never throws: a missing file, an unknown schema, a missing
// SQLite driver or a file past the bounds give Read = false.
TEngineCookies ReadEngineCookies(const QString& dbPath, const QDateTime& now);

// Chromium's times: microseconds since 1601-01-01 UTC.
QDateTime FromChromeTime(qint64 microseconds);

} // namespace cookies
