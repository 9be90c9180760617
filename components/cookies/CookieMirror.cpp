/*
 * Keeps the Cookies folder in step with the engine's cookie store. It holds each site's cookies in
 * memory (sites) and a set of sites whose files must be written again (dirty). The constructor
 * seeds the lists from the folder's files and, when it can be read, the engine's own database,
 * then follows the store's cookieAdded and cookieRemoved. Each change to a persistent cookie marks
 * its site and starts a single-shot timer, so a burst of changes leads to one Flush, which writes
 * or removes each marked site's file. The destructor flushes once more, and DeleteCookieFile drops
 * a site's cookies from the store, from memory and from disk.
 */
#include "components/cookies/CookieMirror.h"

#include "components/cookies/CookieFile.h"
#include "components/cookies/EngineCookieDb.h"
#include "platform/Errors.h"
#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QWebEngineCookieStore>

namespace cookies {

namespace {
constexpr int MaxSeedFiles = 10000;
constexpr QFileDevice::Permissions PrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Reads one byte past the bound so that ParseCookieFile can tell a file is too long. A path that
// is not a file, or cannot be opened, gives empty text, which parses to no cookies.
QByteArray readBounded(const QString& path) {
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        return {};
    return f.read(MaxCookieFileBytes + 1);
}
} // namespace

TCookieMirror::TCookieMirror(QWebEngineCookieStore* s, QString f, QString engineDb, QObject* parent)
    : QObject(parent), store(s), folder(std::move(f)), flushTimer(new QTimer(this)) {
    // touch starts the timer only when it is not already running, so the delay counts from the
    // first change of a burst, not the last.
    flushTimer->setSingleShot(true);
    connect(flushTimer, &QTimer::timeout, this, &TCookieMirror::Flush);
    // A folder that cannot be made is recorded rather than thrown; seeding still runs, and the
    // next Flush with work to do replaces lastError.
    try {
        MakePrivateFolder(folder);
    } catch (const Exception& e) {
        lastError = e.Message;
    }
    // Seeding fills sites before the store's signals are connected; cookies the store announces
    // later are then matched against the seeded ones by forget.
    seed(engineDb);
    if (store) {
        connect(store, &QWebEngineCookieStore::cookieAdded, this, &TCookieMirror::cookieAdded);
        connect(store, &QWebEngineCookieStore::cookieRemoved, this, &TCookieMirror::cookieRemoved);
    }
    // Writes at once what seeding marked: expired lines, cookies in the wrong file, and sites that
    // differ from the engine's database.
    Flush();
}

TCookieMirror::~TCookieMirror() { Flush(); }

void TCookieMirror::seed(const QString& engineDb) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QStringList report;
    // The mirror's own files; a file with an expired line is written again without it.
    QSet<QString> filed; // sites whose file held cookies
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("*.txt")}, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    int read = 0, expired = 0;
    for (const QFileInfo& file : files) {
        if (read >= MaxSeedFiles)
            break;
        ++read;
        const TCookieFileContent content = ParseCookieFile(readBounded(file.filePath()), now);
        expired += content.Expired;
        const QString fileSite = SiteOfFileName(file.fileName());
        if (content.Expired > 0)
            dirty << fileSite;
        for (const QNetworkCookie& c : content.Cookies) {
            const QString site = SiteOfDomain(c.domain());
            // A cookie whose identifier appears in two files is kept once, and the later file in
            // name order wins.
            forget(site, c);
            sites[site] << c;
            filed << fileSite;
            // A cookie stored under another site's file name marks both sites, so Flush writes it
            // to its own file and writes the old file again without it, or removes that file.
            if (CookieFileName(site) != file.fileName())
                dirty << site << fileSite;
        }
    }
    report << QStringLiteral("%1 cookie files read, %2 expired lines dropped").arg(read).arg(expired);

    // The engine's database is the truth about the persistent cookies it starts with.
    if (!engineDb.isEmpty()) {
        const TEngineCookies engine = ReadEngineCookies(engineDb, now);
        if (engine.Read) {
            QHash<QString, QList<QNetworkCookie>> fromEngine;
            for (const QNetworkCookie& c : engine.Cookies)
                fromEngine[SiteOfDomain(c.domain())] << c;
            // A site known only from the files has no persistent cookie in the engine, so it is
            // marked and its file is later removed.
            for (auto it = sites.cbegin(); it != sites.cend(); ++it)
                if (!fromEngine.contains(it.key()))
                    dirty << it.key();
            for (auto it = fromEngine.cbegin(); it != fromEngine.cend(); ++it) {
                // Comparing the formatted text catches differences in order as well as in fields.
                const QByteArray before = FormatCookieFile(sites.value(it.key()));
                if (before != FormatCookieFile(it.value()))
                    dirty << it.key();
            }
            // The engine's list replaces what the files held; when the database is not read, the
            // files' cookies stay.
            sites = fromEngine;
            report << QStringLiteral("engine database read: %1 cookies (%2 encrypted, left out)")
                          .arg(engine.Cookies.size())
                          .arg(engine.Encrypted);
        } else if (!engine.Why.isEmpty()) {
            report << QStringLiteral("engine database not read: ") + engine.Why;
        }
    }
    // Sites whose file held no cookie and that nothing else names are left alone: a file
    // the mirror did not write is not removed.
    for (auto it = dirty.begin(); it != dirty.end();)
        if (!sites.contains(*it) && !filed.contains(*it))
            it = dirty.erase(it);
        else
            ++it;
    seedReport = report.join(QStringLiteral("; "));
}

// Matching uses hasSameIdentifier, and only the first match is removed; a site whose list becomes
// empty is erased, so sites never holds an empty list.
bool TCookieMirror::forget(const QString& site, const QNetworkCookie& cookie, bool* wasPersistent) {
    auto it = sites.find(site);
    if (it == sites.end())
        return false;
    for (int i = 0; i < it->size(); ++i)
        if (it->at(i).hasSameIdentifier(cookie)) {
            if (wasPersistent)
                *wasPersistent = !it->at(i).isSessionCookie();
            it->removeAt(i);
            if (it->isEmpty())
                sites.erase(it);
            return true;
        }
    return false;
}

void TCookieMirror::touch(const QString& site) {
    dirty << site;
    if (!flushTimer->isActive())
        flushTimer->start(DelayMs);
}

void TCookieMirror::cookieAdded(const QNetworkCookie& cookie) {
    const QString site = SiteOfDomain(cookie.domain());
    if (site.isEmpty())
        return;
    bool wasPersistent = false;
    forget(site, cookie, &wasPersistent);
    sites[site] << cookie;
    // A session cookie that replaces a persistent one still marks the site, so that the old line
    // leaves the file; session cookies alone never cause a write.
    if (wasPersistent || !cookie.isSessionCookie())
        touch(site);
}

void TCookieMirror::cookieRemoved(const QNetworkCookie& cookie) {
    const QString site = SiteOfDomain(cookie.domain());
    bool wasPersistent = false;
    if (forget(site, cookie, &wasPersistent) && wasPersistent)
        touch(site);
}

void TCookieMirror::Flush() {
    flushTimer->stop();
    if (dirty.isEmpty())
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    bool wrote = false;
    QString error;
    // dirty is emptied before the loop, so a site marked again after a failed save stays marked
    // for a later pass.
    const QSet<QString> pending = std::exchange(dirty, {});
    for (const QString& site : pending) {
        QList<QNetworkCookie> kept;
        // Expired and session cookies are filtered out only when writing; they stay in sites.
        for (const QNetworkCookie& c : sites.value(site))
            if (!c.isSessionCookie() && c.expirationDate() > now)
                kept << c;
        const QString path = folder + QLatin1Char('/') + CookieFileName(site);
        if (kept.isEmpty()) {
            if (QFileInfo(path).isFile()) {
                if (QFile::remove(path))
                    wrote = true;
                else
                    error = QStringLiteral("Cannot delete \"%1\"").arg(path);
            }
            continue;
        }
        const QByteArray text = FormatCookieFile(kept);
        // Skips the write when the file already holds exactly this text.
        if (readBounded(path) == text) {
            // Unchanged; the file is made private all the same.
            QFile::setPermissions(path, PrivateFile);
            continue;
        }
        try {
            // The save does not start the timer again, so a failed site waits for the next change
            // or the next Flush call.
            SaveFileAtomically(path, text, PrivateFile);
            wrote = true;
        } catch (const Exception& e) {
            error = e.Message;
            dirty << site; // tried again with the next change
        }
    }
    // Only the last failure of the pass is kept; a pass without failures clears lastError.
    lastError = error;
    if (wrote)
        emit Changed();
}

QString TCookieMirror::DeleteCookieFile(const QString& path) {
    const QFileInfo info(path);
    const QString site = SiteOfFileName(info.fileName());
    // Cookies found only in the file are deleted from the store too, and not only those the mirror
    // holds.
    QList<QNetworkCookie> doomed = sites.value(site);
    if (info.isFile())
        doomed << ParseCookieFile(readBounded(path), QDateTime::currentDateTimeUtc()).Cookies;
    if (store)
        for (const QNetworkCookie& c : doomed)
            store->deleteCookie(c);
    for (const QNetworkCookie& c : doomed)
        forget(SiteOfDomain(c.domain()), c);
    sites.remove(site);
    // Unmarking the site keeps a pending Flush from writing the file back.
    dirty.remove(site);
    // A dangling symbolic link does not count as existing but is still removed below.
    if (!info.exists() && !info.isSymLink())
        return {};
    if (info.isDir())
        return QStringLiteral("\"%1\" is a folder.").arg(path);
    QFile file(path);
    if (!file.remove())
        return QStringLiteral("Cannot delete \"%1\": %2").arg(path, file.errorString());
    emit Changed();
    return {};
}

} // namespace cookies
