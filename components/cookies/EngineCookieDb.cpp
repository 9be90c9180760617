/*
 * Reads the persistent, unexpired, plain-text cookies out of the engine's SQLite cookie database
 * without ever opening that file. ReadEngineCookies checks the path and its size, copies the
 * database and any journal beside it into a temporary folder, and hands the copy to readCopy.
 * readCopy opens the copy on its own Qt SQL connection, checks that the cookies table has every
 * needed column, selects persistent rows that have an expiry, and turns them into QNetworkCookie
 * values. Each failure is recorded in Why and leaves Read false, so callers must check Read before
 * trusting Cookies.
 */
#include "components/cookies/EngineCookieDb.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

namespace cookies {

namespace {
// Seconds from 1601-01-01 to 1970-01-01.
constexpr qint64 ChromeEpochOffset = 11644473600LL;

// The columns the mirror needs; the schema has had these since version 7 and still has
// them (version 17 in the engine of Qt 6.4).
const char* const NeededColumns[] = {"host_key", "name", "value", "encrypted_value", "path", "expires_utc",
                                     "is_secure", "is_httponly", "has_expires", "is_persistent"};

TEngineCookies readCopy(const QString& copy, const QDateTime& now) {
    TEngineCookies out;
    // A fresh UUID in the name keeps repeated or concurrent reads from colliding in Qt's
    // process-wide connection registry.
    const QString connection = QStringLiteral("engine-cookies-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        if (!db.isValid()) {
            out.Why = QStringLiteral("no SQLite driver");
        } else {
            db.setDatabaseName(copy);
            if (!db.open()) {
                out.Why = db.lastError().text();
            } else {
                QSet<QString> columns;
                QSqlQuery info(db);
                if (info.exec(QStringLiteral("PRAGMA table_info(cookies)")))
                    while (info.next())
                        columns << info.value(1).toString();
                QStringList missing;
                for (const char* c : NeededColumns)
                    if (!columns.contains(QLatin1String(c)))
                        missing << QLatin1String(c);
                QSqlQuery q(db);
                if (!missing.isEmpty()) {
                    out.Why = QStringLiteral("unknown schema (missing %1)").arg(missing.join(QStringLiteral(", ")));
                } else if (!q.exec(QStringLiteral("SELECT host_key, name, value, length(encrypted_value), path, "
                                                  "expires_utc, is_secure, is_httponly FROM cookies "
                                                  "WHERE is_persistent = 1 AND has_expires = 1 LIMIT %1")
                                       .arg(MaxEngineCookies + 1))) {
                    out.Why = q.lastError().text();
                } else {
                    out.Read = true;
                    int rows = 0;
                    while (q.next()) {
                        // The query asks for at most MaxEngineCookies + 1 rows. Reaching that
                        // extra row, for example row 100001 when the limit is 100000, drops
                        // everything read so far. A truncated list is therefore never passed off
                        // as the whole store.
                        if (++rows > MaxEngineCookies) {
                            out.Read = false;
                            out.Why = QStringLiteral("more than %1 cookies").arg(MaxEngineCookies);
                            out.Cookies.clear();
                            break;
                        }
                        const QByteArray value = q.value(2).toByteArray();
                        // An empty value with a non-empty encrypted_value means the cookie exists
                        // only in encrypted form. It is counted and skipped rather than kept with
                        // an empty value.
                        if (value.isEmpty() && q.value(3).toLongLong() > 0) {
                            ++out.Encrypted;
                            continue;
                        }
                        const QDateTime expires = FromChromeTime(q.value(5).toLongLong());
                        // Rows already expired are dropped, and so are rows whose expires_utc is
                        // zero or negative, which gives an invalid time.
                        if (!expires.isValid() || expires <= now)
                            continue;
                        QNetworkCookie c(q.value(1).toByteArray(), value);
                        c.setDomain(q.value(0).toString());
                        c.setPath(q.value(4).toString());
                        c.setSecure(q.value(6).toBool());
                        c.setHttpOnly(q.value(7).toBool());
                        c.setExpirationDate(expires);
                        out.Cookies << c;
                    }
                }
            }
            db.close();
        }
    }
    // This runs after the inner scope ends so that db and the queries, which hold the connection,
    // are already destroyed.
    QSqlDatabase::removeDatabase(connection);
    return out;
}
} // namespace

QDateTime FromChromeTime(qint64 microseconds) {
    // Non-positive times give an invalid QDateTime. Otherwise the value is whole seconds shifted
    // to the Unix epoch, with the fraction truncated. For example, 13000000000000000 µs becomes
    // 13000000000 − 11644473600 = 1355526400 seconds.
    if (microseconds <= 0)
        return {};
    return QDateTime::fromSecsSinceEpoch(microseconds / 1000000 - ChromeEpochOffset, Qt::UTC);
}

TEngineCookies ReadEngineCookies(const QString& dbPath, const QDateTime& now) {
    TEngineCookies out;
    const QFileInfo info(dbPath);
    // A missing database is not a failure: Why stays empty, which callers read as "there is no
    // database".
    if (!info.exists())
        return out;
    if (!info.isFile()) {
        out.Why = QStringLiteral("not a file");
        return out;
    }
    // The size bound is checked before anything is copied.
    if (info.size() > MaxEngineDbBytes) {
        out.Why = QStringLiteral("larger than %1 bytes").arg(MaxEngineDbBytes);
        return out;
    }
    QTemporaryDir dir; // private (0700), removed with the copy
    if (!dir.isValid()) {
        out.Why = dir.errorString();
        return out;
    }
    const QString copy = dir.filePath(QStringLiteral("Cookies"));
    if (!QFile::copy(dbPath, copy)) {
        out.Why = QStringLiteral("cannot copy the database");
        return out;
    }
    // A journal left by an interrupted write goes along, so SQLite rolls the copy back to
    // its last whole state.
    for (const char* suffix : {"-journal", "-wal"}) {
        const QString side = dbPath + QLatin1String(suffix);
        // Only non-empty side files within the same size bound are copied. A failed copy is
        // ignored, so the read goes on without that file.
        if (QFileInfo(side).isFile() && QFileInfo(side).size() > 0 && QFileInfo(side).size() <= MaxEngineDbBytes)
            QFile::copy(side, copy + QLatin1String(suffix));
    }
    return readCopy(copy, now);
}

} // namespace cookies
