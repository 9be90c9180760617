// Fetching feeds from a real HTTP server on loopback (tests/servers/httpd.py).
#include "components/rss/ipwRSS.h"
#include "tests/support/TestPeer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// Slots run in declaration order with one shared server: initTestCase writes the feed into root
// and starts http on it before any fetch test runs. Each test builds its own TipwRSS, so only the
// server and the feed file are shared.
class TestRssFetch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void fetchesAndParses();
    void failures_data();
    void failures();
    void basicAuthorisation();
    void waitKeepsEventsRunning();
    void interruptFromAHandler();

private:
    QTemporaryDir root;
    TestPeer http;
};

// Only the first item has a pubDate and a link, so the tests can read both a present value and an
// absent one.
void TestRssFetch::initTestCase() {
    QFile f(root.filePath(QStringLiteral("feed.xml")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(
        "<?xml version='1.0' encoding='utf-8'?><rss version='2.0'><channel><title>Loop</title>"
        "<description>Local feed</description><item><title>First</title><pubDate>Mon, 01 Jan "
        "2024</pubDate>"
        "<link>http://127.0.0.1/1</link></item><item><title>Second</title></item></channel></rss>");
    f.close();
    // A server that fails to start aborts the whole test case, with the server's own error text as
    // the message.
    QVERIFY2(http.StartHttp(root.path()), qPrintable(http.Error()));
}

// Items are numbered from 1. The second item has no pubDate, so its date reads as an empty string
// rather than raising an error.
void TestRssFetch::fetchesAndParses() {
    TipwRSS rss;
    rss.GetFeed(http.Url(QStringLiteral("/feed.xml")));
    QCOMPARE(rss.ChannelTitle(), QStringLiteral("Loop"));
    QCOMPARE(rss.ChannelDescription(), QStringLiteral("Local feed"));
    QCOMPARE(rss.ItemCount(), 2);
    QCOMPARE(rss.ItemPubDate(1), QStringLiteral("Mon, 01 Jan 2024"));
    QCOMPARE(rss.ItemLink(1), QStringLiteral("http://127.0.0.1/1"));
    QCOMPARE(rss.ItemPubDate(2), QString());
}

// Each row gives a URL, the Timeout set before the fetch, and the prefix its error message must
// start with. Redirects are not followed, so a 3xx status is an error. A 200 reply whose body is
// not XML gives the XML error. The last three rows pin only the numeric code, not the text after
// it.
void TestRssFetch::failures_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("timeout");
    QTest::addColumn<QString>("error");
    QTest::newRow("redirect not followed")
        << http.Url(QStringLiteral("/__redirect/302?to=/feed.xml")) << 60
        << QStringLiteral("302: Found");
    QTest::newRow("permanent redirect") << http.Url(QStringLiteral("/__redirect/301?to=/feed.xml"))
                                        << 60 << QStringLiteral("301: Moved Permanently");
    QTest::newRow("missing") << http.Url(QStringLiteral("/nothing.xml")) << 60
                             << QStringLiteral("404: Not Found");
    QTest::newRow("server error") << http.Url(QStringLiteral("/__status/500")) << 60
                                  << QStringLiteral("500: Internal Server Error");
    QTest::newRow("not xml") << http.Url(QStringLiteral("/__status/200")) << 60
                             << QStringLiteral("500: XML error");
    // FreePort supplies a port that nothing listens on, so the connection is refused.
    QTest::newRow("refused")
        << QStringLiteral("http://127.0.0.1:%1/feed.xml").arg(TestPeer::FreePort()) << 60
        << QStringLiteral("1007: ");
    // The only row with a Timeout shorter than the server's stall.
    QTest::newRow("stalled") << http.Url(QStringLiteral("/__stall/10")) << 1
                             << QStringLiteral("1028: ");
    QTest::newRow("not http") << QStringLiteral("file:///etc/passwd") << 60
                              << QStringLiteral("1001: ");
}

// A failed fetch raises "code: text" and keeps the feed parsed before.
void TestRssFetch::failures() {
    QFETCH(QString, url);
    QFETCH(int, timeout);
    QFETCH(QString, error);
    TipwRSS rss;
    rss.GetFeed(http.Url(QStringLiteral("/feed.xml")));
    // Timeout is set after the setup fetch, so that fetch runs with the component's default.
    rss.Timeout = timeout;
    try {
        rss.GetFeed(url);
        QFAIL("the fetch did not fail");
    } catch (const EipwRSS& e) {
        QVERIFY2(e.Message.startsWith(error), qPrintable(e.Message));
    }
    QCOMPARE(rss.ChannelTitle(), QStringLiteral("Loop"));
}

// The first fetch runs without credentials and must throw. The same instance then succeeds once
// User and Password match the pair encoded in the path.
void TestRssFetch::basicAuthorisation() {
    const QString url = http.Url(QStringLiteral("/__auth/ann/s3cret/feed.xml"));
    TipwRSS rss;
    QVERIFY_THROWS_EXCEPTION(EipwRSS, rss.GetFeed(url));
    rss.User = QStringLiteral("ann");
    rss.Password = QStringLiteral("s3cret");
    rss.GetFeed(url);
    QCOMPARE(rss.ItemCount(), 2);
}

// While a fetch waits, timers and other handlers run; a second fetch from one of them
// is refused instead of entering the component twice.
void TestRssFetch::waitKeepsEventsRunning() {
    // A zero-delay single-shot timer fires only when the event loop runs, which here happens
    // inside the outer GetFeed while it waits on the slow URL.
    TipwRSS rss;
    bool timerRan = false;
    QString nested;
    QTimer::singleShot(0, [&] {
        timerRan = true;
        try {
            rss.GetFeed(http.Url(QStringLiteral("/feed.xml")));
        } catch (const EipwRSS& e) {
            nested = e.Message;
        }
    });
    rss.GetFeed(http.Url(QStringLiteral("/__slow/500/feed.xml")));
    // Both checks pass only if the nested call ran during the wait. The item count shows that the
    // refused inner call left the outer fetch intact.
    QVERIFY(timerRan);
    QCOMPARE(nested, QStringLiteral("143: Component is busy"));
    QCOMPARE(rss.ItemCount(), 2);
}

// Interrupt from a handler while the fetch waits on a silent server: the fetch fails at
// once and the feed parsed before stays.
void TestRssFetch::interruptFromAHandler() {
    // The first fetch gives a parsed feed that must survive the interrupted one.
    TipwRSS rss;
    rss.GetFeed(http.Url(QStringLiteral("/feed.xml")));
    // Fires inside the second GetFeed's wait, since that wait is the first time the event loop
    // runs.
    QTimer::singleShot(0, [&] { rss.Interrupt(); });
    try {
        rss.GetFeed(http.Url(QStringLiteral("/__slow/600000/feed.xml")));
        QFAIL("the fetch was not interrupted");
    } catch (const EipwRSS& e) {
        QVERIFY2(e.Message.startsWith(QStringLiteral("1042: ")), qPrintable(e.Message));
    }
    QCOMPARE(rss.ItemCount(), 2);
    // With no fetch in progress, Interrupt must not throw and must leave the feed as it is.
    rss.Interrupt(); // nothing running: nothing happens
}

// Uses a QCoreApplication, so no widgets are needed for these tests.
QTEST_GUILESS_MAIN(TestRssFetch)
#include "test_rss_fetch.moc"
