// The cookie mirror over a real engine profile in a temporary folder, against the loopback
// HTTP server's cookie-setting page: files appear, are private and hold one line per
// cookie; deleting a file removes the cookies from the engine; seeding drops expired lines
// and reads the engine's own database.
#include "components/browser/EmbeddedWB.h"
#include "components/cookies/CookieFile.h"
#include "components/cookies/CookieMirror.h"
#include "components/cookies/EngineCookieDb.h"
#include "platform/Files.h"
#include "tests/support/TestPeer.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QtTest>

using namespace cookies;

class TestCookieMirror : public QObject {
    Q_OBJECT
    TestPeer http;
    QTemporaryDir dir;
    QWebEngineProfile* profile = nullptr;
    std::unique_ptr<TEmbeddedWB> browser;

    QString folder() const { return dir.filePath(QStringLiteral("Cookies")); }
    // The page that sets the given Set-Cookie values, on host (127.0.0.1 or localhost).
    QString setUrl(const QStringList& values, const QString& host = QStringLiteral("127.0.0.1")) const {
        QString query;
        for (const QString& v : values)
            query += (query.isEmpty() ? QStringLiteral("?c=") : QStringLiteral("&c=")) +
                     QString::fromLatin1(QUrl::toPercentEncoding(v));
        return QStringLiteral("http://%1:%2/__setcookie%3").arg(host).arg(http.Port()).arg(query);
    }
    // Loads a page and returns its text (the server shows the Cookie header it got).
    QString load(const QString& url) {
        browser->Go(url);
        return browser->EvaluateJavaScript(QStringLiteral("document.body.innerText")).toString().trimmed();
    }
    static QByteArray fileText(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QStringList cookieLines(const QString& path) {
        QStringList lines;
        for (const QByteArray& l : fileText(path).split('\n'))
            if (!l.isEmpty() && (!l.startsWith('#') || l.startsWith("#HttpOnly_")))
                lines << QString::fromUtf8(l);
        return lines;
    }

private slots:
    void initTestCase() {
        // Names of a registrable domain for domain cookies, answered on the loopback.
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
                qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + " --host-resolver-rules=\"MAP *.quill.test 127.0.0.1\"");
        QVERIFY2(http.StartHttp(QStringLiteral(QUILLMOOR_SOURCE_DIR "/tests/components/browser/pages")), qPrintable(http.Error()));
        profile = new QWebEngineProfile(QStringLiteral("cookies-test"), this);
        profile->setPersistentStoragePath(dir.filePath(QStringLiteral("engine")));
        profile->setCachePath(dir.filePath(QStringLiteral("engine/cache")));
        TEmbeddedWB::SetSharedProfile(profile);
        browser = std::make_unique<TEmbeddedWB>();
        browser->resize(400, 300);
    }
    void cleanupTestCase() { browser.reset(); }

    // A persistent cookie makes its site's file, private in a private folder, with one
    // Netscape line; a session cookie is not written; setting the cookie again replaces
    // its line; deleting the file takes the cookies out of the engine.
    void mirrorFollowsEngine() {
        TCookieMirror mirror(profile->cookieStore(), folder(), QString());
        const QString file = folder() + QStringLiteral("/127.0.0.1.txt");
        QVERIFY(!QFileInfo::exists(file));
        QSignalSpy changed(&mirror, &TCookieMirror::Changed);
        load(setUrl({QStringLiteral("token=abc; Max-Age=86400; Path=/"), QStringLiteral("session=s1; Path=/"),
                     QStringLiteral("hidden=h; Max-Age=86400; Path=/; HttpOnly")}));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(file), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(cookieLines(file).size(), 2, 20000);
        QVERIFY(changed.size() >= 1);
        QCOMPARE(QFileInfo(file).permissions() & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(QFileInfo(folder()).permissions() & 0x7077,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QStringList lines = cookieLines(file);
        lines.sort();
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith(QStringLiteral("#HttpOnly_127.0.0.1\tFALSE\t/\tFALSE\t")) &&
                     lines[0].endsWith(QStringLiteral("\thidden\th")),
                 qPrintable(lines[0]));
        QVERIFY2(lines[1].startsWith(QStringLiteral("127.0.0.1\tFALSE\t/\tFALSE\t")) && lines[1].endsWith(QStringLiteral("\ttoken\tabc")),
                 qPrintable(lines[1]));
        QCOMPARE(mirror.CookiesOf(QStringLiteral("127.0.0.1")).size(), 3); // the session cookie too

        // Overwritten: one line with the new value.
        load(setUrl({QStringLiteral("token=xyz; Max-Age=86400; Path=/")}));
        QTRY_VERIFY_WITH_TIMEOUT(fileText(file).contains("\ttoken\txyz\n"), 20000);
        QCOMPARE(fileText(file).count("\ttoken\t"), 1);

        // The engine sends them until the file is deleted.
        QVERIFY(load(setUrl({})).contains(QStringLiteral("token=xyz")));
        QCOMPARE(mirror.DeleteCookieFile(file), QString());
        QVERIFY(!QFileInfo::exists(file));
        QTRY_COMPARE_WITH_TIMEOUT(load(setUrl({})), QStringLiteral("Cookie:"), 20000);
        QVERIFY(mirror.CookiesOf(QStringLiteral("127.0.0.1")).isEmpty());
        mirror.Flush();
        QVERIFY(!QFileInfo::exists(file));

        // The engine's "delete all" (Internet Options) empties the folder as well.
        load(setUrl({QStringLiteral("again=1; Max-Age=86400; Path=/")}));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(file), 20000);
        profile->cookieStore()->deleteAllCookies();
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(file), 20000);
    }

    // A domain cookie (".quill.test") goes to the domain's file, a host's own cookie to the
    // host's; "Domain=localhost" is a host cookie of "localhost" for the engine, and a
    // ".localhost" domain would be filed as "localhost.txt" too.
    void domainCookieFile() {
        QCOMPARE(CookieFileName(SiteOfDomain(QStringLiteral(".localhost"))), QStringLiteral("localhost.txt"));
        TCookieMirror mirror(profile->cookieStore(), folder(), QString());
        load(setUrl({QStringLiteral("wide=1; Max-Age=86400; Path=/; Domain=quill.test"),
                     QStringLiteral("own=2; Max-Age=86400; Path=/")},
                    QStringLiteral("www.quill.test")));
        const QString domainFile = folder() + QStringLiteral("/quill.test.txt");
        const QString hostFile = folder() + QStringLiteral("/www.quill.test.txt");
        QTRY_COMPARE_WITH_TIMEOUT(cookieLines(domainFile).size(), 1, 20000);
        QVERIFY2(cookieLines(domainFile)[0].startsWith(QStringLiteral(".quill.test\tTRUE\t/\t")), qPrintable(cookieLines(domainFile)[0]));
        QTRY_COMPARE_WITH_TIMEOUT(cookieLines(hostFile).size(), 1, 20000);
        QVERIFY(cookieLines(hostFile)[0].endsWith(QStringLiteral("\town\t2")));
        // Deleting the domain's file: the host's own cookie is still sent, the domain's not.
        QCOMPARE(mirror.DeleteCookieFile(domainFile), QString());
        QTRY_COMPARE_WITH_TIMEOUT(load(setUrl({}, QStringLiteral("www.quill.test"))), QStringLiteral("Cookie: own=2"), 20000);

        load(setUrl({QStringLiteral("named=3; Max-Age=86400; Path=/; Domain=localhost")}, QStringLiteral("localhost")));
        QTRY_COMPARE_WITH_TIMEOUT(cookieLines(folder() + QStringLiteral("/localhost.txt")).size(), 1, 20000);
    }

    // At start the mirror reads its files: an expired line is dropped and its file written
    // again; a file the mirror did not write (no cookie lines) is left alone.
    void seedFromFiles() {
        QTemporaryDir seedDir;
        const QString f = seedDir.filePath(QStringLiteral("example.com.txt"));
        const qint64 later = QDateTime::currentSecsSinceEpoch() + 86400, past = QDateTime::currentSecsSinceEpoch() - 60;
        SaveFileAtomically(f, "# Netscape HTTP Cookie File\n"
                              ".example.com\tTRUE\t/\tFALSE\t" + QByteArray::number(later) + "\tkeep\tk\n"
                              "example.com\tFALSE\t/\tTRUE\t" + QByteArray::number(past) + "\told\to\n");
        SaveFileAtomically(seedDir.filePath(QStringLiteral("notes.txt")), "not a cookie\n");
        TCookieMirror mirror(nullptr, seedDir.path(), QString());
        const QList<QNetworkCookie> seeded = mirror.CookiesOf(QStringLiteral("example.com"));
        QCOMPARE(seeded.size(), 1);
        QCOMPARE(seeded[0].name(), QByteArray("keep"));
        const QByteArray text = fileText(f);
        QVERIFY(text.contains("\tkeep\tk\n"));
        QVERIFY(!text.contains("\told\t"));
        QCOMPARE(fileText(seedDir.filePath(QStringLiteral("notes.txt"))), QByteArray("not a cookie\n"));
    }

    // The engine's database (schema of the engine's version 17), read from a copy: its
    // cookies replace what the files said; encrypted and expired rows are left out; a
    // database of another schema is passed over quietly.
    void seedFromEngineDatabase() {
        QTemporaryDir seedDir;
        const QString db = seedDir.filePath(QStringLiteral("Cookies"));
        const auto chrome = [](qint64 unixSeconds) { return (unixSeconds + 11644473600LL) * 1000000; };
        const qint64 later = QDateTime::currentSecsSinceEpoch() + 86400;
        {
            QSqlDatabase sql = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
            sql.setDatabaseName(db);
            QVERIFY(sql.open());
            QSqlQuery q(sql);
            QVERIFY(q.exec(QStringLiteral(
                "CREATE TABLE cookies(creation_utc INTEGER NOT NULL,host_key TEXT NOT NULL,top_frame_site_key TEXT NOT NULL,"
                "name TEXT NOT NULL,value TEXT NOT NULL,encrypted_value BLOB NOT NULL,path TEXT NOT NULL,expires_utc INTEGER "
                "NOT NULL,is_secure INTEGER NOT NULL,is_httponly INTEGER NOT NULL,last_access_utc INTEGER NOT NULL,has_expires "
                "INTEGER NOT NULL,is_persistent INTEGER NOT NULL,priority INTEGER NOT NULL,samesite INTEGER NOT NULL,"
                "source_scheme INTEGER NOT NULL,source_port INTEGER NOT NULL,is_same_party INTEGER NOT NULL)")));
            const auto row = [&](const char* host, const char* name, const char* value, const QByteArray& encrypted,
                                 qint64 expires, int secure) {
                QSqlQuery insert(sql);
                insert.prepare(QStringLiteral("INSERT INTO cookies VALUES (0, ?, '', ?, ?, ?, '/', ?, ?, 0, 0, 1, 1, 1, -1, 1, 80, 0)"));
                insert.addBindValue(QString::fromLatin1(host));
                insert.addBindValue(QString::fromLatin1(name));
                insert.addBindValue(QString::fromLatin1(value));
                insert.addBindValue(encrypted);
                insert.addBindValue(expires);
                insert.addBindValue(secure);
                QVERIFY(insert.exec());
            };
            row(".shop.test", "cart", "42", QByteArray(""), chrome(later), 1);
            row("shop.test", "locked", "", QByteArray("v10secret"), chrome(later), 0);
            row("gone.test", "late", "1", QByteArray(""), chrome(QDateTime::currentSecsSinceEpoch() - 5), 0);
            sql.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
        const QByteArray before = fileText(db);
        // A file of a site the engine no longer has is removed.
        const QString stale = seedDir.filePath(QStringLiteral("files/stale.test.txt"));
        QDir().mkpath(seedDir.filePath(QStringLiteral("files")));
        SaveFileAtomically(stale, "stale.test\tFALSE\t/\tFALSE\t" + QByteArray::number(later) + "\ta\tb\n");

        TCookieMirror mirror(nullptr, seedDir.filePath(QStringLiteral("files")), db);
        QVERIFY2(mirror.SeedReport().contains(QStringLiteral("engine database read: 1 cookies (1 encrypted")),
                 qPrintable(mirror.SeedReport()));
        QCOMPARE(cookieLines(seedDir.filePath(QStringLiteral("files/shop.test.txt"))),
                 QStringList{QStringLiteral(".shop.test\tTRUE\t/\tTRUE\t%1\tcart\t42").arg(later)});
        QVERIFY(!QFileInfo::exists(stale));
        QVERIFY(!QFileInfo::exists(seedDir.filePath(QStringLiteral("files/gone.test.txt"))));
        QCOMPARE(fileText(db), before); // the engine's file is only copied

        // Another schema: the files are kept as they are.
        SaveFileAtomically(stale, "stale.test\tFALSE\t/\tFALSE\t" + QByteArray::number(later) + "\ta\tb\n");
        SaveFileAtomically(db, "not a database at all");
        TCookieMirror second(nullptr, seedDir.filePath(QStringLiteral("files")), db);
        QVERIFY2(second.SeedReport().contains(QStringLiteral("engine database not read")), qPrintable(second.SeedReport()));
        QVERIFY(QFileInfo::exists(stale));
        QCOMPARE(second.CookiesOf(QStringLiteral("stale.test")).size(), 1);
    }

    // File names made of sites; lines that cannot be written or read.
    void namesAndLines() {
        QCOMPARE(SiteOfDomain(QStringLiteral(".LocalHost")), QStringLiteral("localhost"));
        QCOMPARE(CookieFileName(QStringLiteral("127.0.0.1")), QStringLiteral("127.0.0.1.txt"));
        QCOMPARE(CookieFileName(QStringLiteral("../../etc")), QStringLiteral(".._.._etc.txt"));
        QCOMPARE(CookieFileName(QStringLiteral("..")), QStringLiteral("_.txt"));
        QCOMPARE(CookieFileName(QStringLiteral("[::1]")), QStringLiteral("___1_.txt"));
        QCOMPARE(CookieFileName(QString(300, QLatin1Char('a'))).size(), 204);
        QNetworkCookie tabbed("a", "b\tc");
        tabbed.setDomain(QStringLiteral("x.test"));
        tabbed.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(1));
        QVERIFY(FormatCookieLine(tabbed).isEmpty());
        const TCookieFileContent read = ParseCookieFile(
            "x.test\tFALSE\t/\tFALSE\tsoon\ta\tb\n"           // time not a number
            "x.test\tFALSE\t/\tFALSE\t99999999999\tonly six\n" // six fields
            "x.test\tMAYBE\t/\tFALSE\t99999999999\ta\tb\n"   // flag
            "x.test\tFALSE\t/\tFALSE\t99999999999\ta\tb\r\n", // CRLF is fine
            QDateTime::currentDateTimeUtc());
        QCOMPARE(read.Cookies.size(), 1);
        QCOMPARE(read.Cookies[0].value(), QByteArray("b"));
        QCOMPARE(read.Unreadable, 3);
    }
};

QTEST_MAIN(TestCookieMirror)
#include "test_components_cookies.moc"
