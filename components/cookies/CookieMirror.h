#pragma once
// TCookieMirror: the Cookies folder kept as a mirror of the browser engine's cookie store.
// Each site with persistent cookies has a file "<site>.txt" (components/cookies/
// CookieFile.h) that lists them; session cookies are known in memory only. The engine
// reports every cookie set or removed while the program runs; the cookies it loaded from
// disk at start are not reported, so the mirror starts from its own files (expired lines
// dropped) and, when the engine's database can be read, from a copy of it, which then
// replaces what the files said.
//
// Changes are written together a moment later (or by Flush), only the changed sites'
// files, each atomically; the folder is 0700 and the files 0600 (they hold session tokens).
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QNetworkCookie>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class QTimer;
class QWebEngineCookieStore;

namespace cookies {

class TCookieMirror : public QObject {
    Q_OBJECT
public:
    // folder: the Cookies folder. engineDb: the engine's cookie database ("" = none, as for
    // an off-the-record profile). The mirror seeds itself at once and follows store.
    TCookieMirror(QWebEngineCookieStore* store, QString folder, QString engineDb, QObject* parent = nullptr);
    ~TCookieMirror() override; // writes what is pending

    QString Folder() const { return folder; }
    // How the mirror started, for the record: which sources it read.
    QString SeedReport() const { return seedReport; }
    // The last failure to write a file or make the folder ("" when the last write worked).
    QString LastError() const { return lastError; }

    // Every cookie known for a site (persistent and session).
    QList<QNetworkCookie> CookiesOf(const QString& site) const { return sites.value(site); }

    // Removes the cookies of a cookie file from the engine (those the mirror knows for the
    // file's site and those the file lists), then deletes the file. Returns "" when the
    // file is gone, else why not.
    QString DeleteCookieFile(const QString& path);

    // Writes the pending changes now.
    void Flush();

    // How long changes are gathered before they are written.
    int DelayMs = 200;

signals:
    // Files were written or removed.
    void Changed();

private:
    void seed(const QString& engineDb);
    void cookieAdded(const QNetworkCookie& cookie);
    void cookieRemoved(const QNetworkCookie& cookie);
    // Removes the cookie with the same name, domain and path; true when there was one
    // (wasPersistent tells what it was).
    bool forget(const QString& site, const QNetworkCookie& cookie, bool* wasPersistent = nullptr);
    void touch(const QString& site);

    QPointer<QWebEngineCookieStore> store;
    QString folder;
    QHash<QString, QList<QNetworkCookie>> sites;
    QSet<QString> dirty;
    QTimer* flushTimer;
    QString seedReport;
    QString lastError;
};

} // namespace cookies
