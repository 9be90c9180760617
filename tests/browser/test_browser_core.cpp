// Typed-address list, URL history store, completions and level names, without a browser.
#include "browser/TypedUrls.h"
#include "components/urlhistory/UrlHistory.h"
#include "platform/Files.h"
#include "platform/Registry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Each slot builds its own temporary directory and registry, so the slots do not depend on each
// other.
class TestBrowserCore : public QObject {
    Q_OBJECT
    static QString Url(int n) { return QStringLiteral("Url") + QString::number(n); }

private slots:
    // Whitespace-only input is not stored, and the typed-address key is not even created.
    void typedListOrderAndLimit() {
        QTemporaryDir dir;
        TRegistry reg(dir.path());
        TTypedUrls typed(reg);
        QVERIFY(typed.Load().isEmpty());
        typed.Add(QStringLiteral("  "));
        QVERIFY(!reg.KeyExists(TTypedUrls::Key));
        // Thirty addresses are added but 25 are kept, newest first: site30 down to site6, which is
        // 30 − 6 + 1 = 25 entries.
        for (int i = 1; i <= 30; ++i)
            typed.Add(QStringLiteral("http://site%1/").arg(i));
        QStringList list = typed.Load();
        QCOMPARE(list.size(), 25);
        QCOMPARE(list.first(), QStringLiteral("http://site30/"));
        QCOMPARE(list.last(), QStringLiteral("http://site6/"));
        // An address typed again moves to the top and is not kept twice.
        typed.Add(QStringLiteral(" http://site10/ "));
        list = typed.Load();
        QCOMPARE(list.size(), 25);
        QCOMPARE(list.first(), QStringLiteral("http://site10/"));
        QCOMPARE(list.count(QStringLiteral("http://site10/")), 1);
        // Stored under the Windows names, readable by anyone using the same key.
        QVERIFY(reg.OpenKeyReadOnly(TTypedUrls::Key));
        QCOMPARE(reg.ReadString(Url(1)), QStringLiteral("http://site10/"));
        QCOMPARE(reg.ReadString(Url(2)), QStringLiteral("http://site30/"));
        QVERIFY(!reg.ValueExists(Url(26)));
    }

    // Url1 holds an integer and Url2 holds blanks; both are skipped. The gap at Url4 does not stop
    // the read, so Url5 is still found, and order follows the number.
    void typedListToleratesForeignValues() {
        QTemporaryDir dir;
        TRegistry reg(dir.path());
        QVERIFY(reg.OpenKey(TTypedUrls::Key, true));
        reg.WriteString(Url(3), QStringLiteral("third.example"));
        reg.WriteInteger(Url(1), 7);
        reg.WriteString(Url(2), QStringLiteral("  "));
        reg.WriteString(Url(5), QStringLiteral("fifth.example"));
        reg.CloseKey();
        TTypedUrls typed(reg);
        QCOMPARE(typed.Load(), (QStringList{QStringLiteral("third.example"), QStringLiteral("fifth.example")}));
        // A new address goes first, and the two valid foreign entries keep their order behind it.
        typed.Add(QStringLiteral("new.example"));
        QCOMPARE(typed.Load(), (QStringList{QStringLiteral("new.example"), QStringLiteral("third.example"),
                                            QStringLiteral("fifth.example")}));
    }

    // The second constructor argument, 20, is the retention the Expires check reflects: a visit
    // made a minute ago expires after now plus 19 days.
    void historyPersistsAndExpires() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("History.json"));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        {
            TUrlHistory h(file, 20);
            h.Visit(QStringLiteral("http://old.example/"), now.addDays(-30));
            h.Visit(QStringLiteral("http://a.example/"), now.addSecs(-60));
            h.Visit(QStringLiteral("http://b.example/"), now);
            // about:blank and the empty address are not recorded, which leaves three entries: old,
            // a and b.
            h.Visit(QStringLiteral("about:blank"));
            h.Visit(QStringLiteral(""));
            h.SetTitle(QStringLiteral("http://a.example/"), QStringLiteral("Site A"));
            // A title for an address that was never visited is dropped and adds no entry; the
            // count stays 3.
            h.SetTitle(QStringLiteral("http://never.example/"), QStringLiteral("ignored"));
            // The 30-day-old visit is still counted in memory here; it only disappears when the
            // file is loaded again.
            QCOMPARE(h.Entries().size(), 3);
            QVERIFY(h.LastError().isEmpty());
        }
        TUrlHistory again(file, 20);
        const auto entries = again.Entries();
        QCOMPARE(entries.size(), 2); // the 30-day-old visit has expired
        // Entries come back newest first, so b comes before a, and a keeps its title.
        QCOMPARE(entries[0].Url, QStringLiteral("http://b.example/"));
        QCOMPARE(entries[1].Title, QStringLiteral("Site A"));
        QVERIFY(entries[1].Expires > now.addDays(19));
        // Delete returns true and is written to the file; a fresh load with the default retention
        // finds one entry.
        QVERIFY(again.Delete(QStringLiteral("http://b.example/")));
        QCOMPARE(TUrlHistory(file).Entries().size(), 1);
    }

    // A damaged file is kept aside whole, reported once, and a new one is recorded.
    void damagedHistoryFileIsKeptAside() {
        // Starts from a valid two-entry file so that the first kind of damage is a real truncation
        // of it.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("History.json"));
        QByteArray whole;
        {
            TUrlHistory h(file);
            h.Visit(QStringLiteral("http://a.example/"));
            h.Visit(QStringLiteral("http://b.example/"));
        }
        whole = ReadWholeFile(file);
        // Three kinds of damage: JSON cut short, a top-level array, and an object whose entries
        // value is a number.
        const QList<QByteArray> damaged{whole.left(whole.size() - 4), // missing its last bytes
                                        "[1, 2]", "{\"entries\": 5}"};
        int round = 0;
        for (const QByteArray& text : damaged) {
            SaveFileAtomically(file, text);
            TUrlHistory h(file);
            QVERIFY(h.Entries().isEmpty());
            // The first copy set aside is named file.bad. Later rounds do not overwrite it: round
            // 1 gives .2.bad and round 2 gives .3.bad.
            const QString bad = round == 0 ? file + QStringLiteral(".bad")
                                           : file + QStringLiteral(".%1.bad").arg(round + 1);
            // TakeLoadError hands the message over once. The message names the file it was moved
            // to.
            const QString message = h.TakeLoadError();
            QVERIFY2(message.contains(QLatin1String("is damaged")) && message.contains(bad),
                     qPrintable(message));
            QCOMPARE(h.TakeLoadError(), QString()); // reported once
            QCOMPARE(ReadWholeFile(bad), text);     // nothing of it lost
            // The damaged file is moved away rather than left in place.
            QVERIFY(!QFile::exists(file));
            // A visit after the failed load writes a fresh file without error, and that file
            // reloads with exactly one entry.
            h.Visit(QStringLiteral("http://x.example/"));
            QVERIFY(h.LastError().isEmpty());
            QCOMPARE(TUrlHistory(file).Entries().size(), 1);
            ++round;
        }
    }

    void completionsFromTypedAndHistory() {
        // Built with an empty path; only the in-memory entries matter for completions.
        TUrlHistory h{QString()};
        h.Visit(QStringLiteral("http://news.example/today"));
        h.SetTitle(QStringLiteral("http://news.example/today"), QStringLiteral("Morning Paper"));
        h.Visit(QStringLiteral("http://typed.example/"));
        const QStringList typed = {QStringLiteral("http://typed.example/"), QStringLiteral("other.org")};
        // Matching ignores case. Typed addresses come before history, typed.example from history
        // is not listed twice, and other.org does not match.
        QCOMPARE(AddressCompletions(QStringLiteral("EXAMPLE"), typed, &h),
                 (QStringList{QStringLiteral("http://typed.example/"), QStringLiteral("http://news.example/today")}));
        // Page titles are searched too: "paper" finds "Morning Paper" and returns its address.
        QCOMPARE(AddressCompletions(QStringLiteral("paper"), typed, &h), QStringList{QStringLiteral("http://news.example/today")});
        // Whitespace-only input gives no completions.
        QVERIFY(AddressCompletions(QStringLiteral("  "), typed, &h).isEmpty());
        // History may be null, and the fourth argument caps the result: "o" matches both typed
        // entries, but only 1 is returned.
        QCOMPARE(AddressCompletions(QStringLiteral("o"), typed, nullptr, 1).size(), 1);
    }

    // Levels 0 to 6 have names; anything outside that range, such as 7 or −1, gives an empty
    // string.
    void levelNames() {
        QCOMPARE(SecurityLevelName(0), QStringLiteral("UnSecure"));
        QCOMPARE(SecurityLevelName(2), QStringLiteral("Unknown Bits"));
        QCOMPARE(SecurityLevelName(6), QStringLiteral("128 Bit"));
        QCOMPARE(SecurityLevelName(7), QString());
        QCOMPARE(SecurityLevelName(-1), QString());
    }

    // StartPageOf reads the Start Page value under the Main key. It is empty when the value is
    // absent and trimmed when it has spaces around it.
    void startPage() {
        QTemporaryDir dir;
        TRegistry reg(dir.path());
        QCOMPARE(StartPageOf(reg), QString());
        QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\Microsoft\\Internet Explorer\\Main"), true));
        reg.WriteString(QStringLiteral("Start Page"), QStringLiteral(" http://home.example/ "));
        reg.CloseKey();
        QCOMPARE(StartPageOf(reg), QStringLiteral("http://home.example/"));
    }
};

// No widgets are made here, so the GUI-less main is enough.
QTEST_GUILESS_MAIN(TestBrowserCore)
#include "test_browser_core.moc"
