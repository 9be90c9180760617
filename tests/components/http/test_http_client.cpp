// The HTTP client against the loopback test servers (tests/servers/httpd.py, httpsd.py).
#include "components/http/HttpClient.h"
#include "tests/support/TestPeer.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class TestHttpClient : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void outcomes_data();
    void outcomes();
    void headerLinesOfEveryResponseBeforeDone();
    void requestAsSent();
    void abortFromAHeaderHandler();
    void secondRequestWhileBusy();
    void waitEndsWhenTheProgramQuits();

private:
    QTemporaryDir root;
    TestPeer http;
    TestPeer https;
};

void TestHttpClient::initTestCase() {
    QFile page(root.filePath(QStringLiteral("index.html")));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<html><body>hello</body></html>");
    page.close();
    QVERIFY2(http.StartHttp(root.path()), qPrintable(http.Error()));
    QVERIFY2(https.Start(QStringLiteral("python3"),
                         {TestPeer::Script(QStringLiteral("httpsd.py")), root.path()}),
             qPrintable(https.Error()));
}

void TestHttpClient::outcomes_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("head");
    QTest::addColumn<int>("redirects");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<int>("curlCode");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    const QByteArray page("<html><body>hello</body></html>");
    QTest::newRow("GET") << "/index.html" << false << 0 << 60000 << 0 << 200 << page;
    QTest::newRow("HEAD has no body")
        << "/index.html" << true << 0 << 60000 << 0 << 200 << QByteArray();
    QTest::newRow("404 is a completed exchange")
        << "/missing.html" << true << 0 << 60000 << 0 << 404 << QByteArray();
    QTest::newRow("redirect not followed")
        << "/__chain/1/index.html" << false << 0 << 60000 << 0 << 302 << QByteArray("moved");
    QTest::newRow("5 redirects within 5")
        << "/__chain/5/index.html" << false << 5 << 60000 << 0 << 200 << page;
    QTest::newRow("6 redirects over 5")
        << "/__chain/6/index.html" << true << 5 << 60000 << 47 << 302 << QByteArray();
    QTest::newRow("redirect to ftp refused")
        << "/__redirect/302?to=ftp://127.0.0.1/x" << true << 5 << 60000 << 1 << 302 << QByteArray();
    QTest::newRow("stall with 1 s time-out")
        << "/__slow/600000/index.html" << true << 0 << 1000 << 28 << 0 << QByteArray();
    QTest::newRow("too many header lines")
        << "/__headers/1500" << true << 0 << 60000 << 23 << 200 << QByteArray();
}

void TestHttpClient::outcomes() {
    QFETCH(QString, path);
    QFETCH(bool, head);
    QFETCH(int, redirects);
    QFETCH(int, timeoutMs);
    QFETCH(int, curlCode);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    THttpClient client;
    THttpRequest rq;
    rq.Url = http.Url(path);
    rq.Head = head;
    rq.MaxRedirects = redirects;
    rq.TimeoutMs = timeoutMs;
    const THttpResult r = client.Run(rq);
    QVERIFY2(r.CurlCode == curlCode,
             qPrintable(QString::number(r.CurlCode) + QStringLiteral(" ") + r.CurlError));
    QCOMPARE(r.CurlError.isEmpty(), curlCode == 0);
    QCOMPARE(int(r.Status), status);
    QCOMPARE(r.Body, body);
    QVERIFY(!client.Busy());
}

// Every line of every response arrives, in order, while the request runs, and only then
// RequestDone; the blank line ending each response is not a line.
void TestHttpClient::headerLinesOfEveryResponseBeforeDone() {
    THttpClient client;
    QStringList lines;
    int doneAfterLines = -1;
    connect(&client, &THttpClient::HeaderData, this, [&](const QString& line) { lines << line; });
    connect(&client, &THttpClient::RequestDone, this, [&] { doneAfterLines = int(lines.size()); });
    THttpRequest rq;
    rq.Url = http.Url(QStringLiteral("/__chain/1/index.html"));
    rq.Head = true;
    rq.MaxRedirects = 5;
    const THttpResult r = client.Run(rq);
    QCOMPARE(r.Status, 200L);
    QCOMPARE(r.Reason, QStringLiteral("OK"));
    QCOMPARE(doneAfterLines, int(lines.size()));
    QVERIFY(!lines.contains(QString()));
    const QStringList status = lines.filter(QRegularExpression(QStringLiteral("^HTTP/")));
    QCOMPARE(status, (QStringList{QStringLiteral("HTTP/1.1 302 Found"),
                                  QStringLiteral("HTTP/1.1 200 OK")}));
    QVERIFY(lines.contains(QStringLiteral("Location: /__chain/0/index.html")));
    QVERIFY(lines.indexOf(QStringLiteral("Location: /__chain/0/index.html")) <
            lines.indexOf(status[1]));
}

void TestHttpClient::requestAsSent() {
    THttpClient client;
    THttpRequest rq;
    rq.Url = http.Url(QStringLiteral("/__echo")).mid(7); // no scheme: http
    rq.Http10 = true;
    rq.UserAgent = "Mozilla/3.0 (compatible)";
    rq.Headers << "Accept: image/gif, */*";
    THttpResult r = client.Run(rq);
    QCOMPARE(r.Status, 200L);
    QVERIFY2(r.Body.startsWith("GET /__echo HTTP/1.0\n"), r.Body.constData());
    QVERIFY(r.Body.contains("User-Agent: Mozilla/3.0 (compatible)\n"));
    QVERIFY(r.Body.contains("Accept: image/gif, */*\n"));
    QVERIFY(!r.Body.contains("Cache-Control"));

    // Bodies are bounded; a transfer can also end, complete, at its first body byte.
    rq = THttpRequest();
    rq.Url = http.Url(QStringLiteral("/index.html"));
    rq.MaxBody = 10;
    r = client.Run(rq);
    QVERIFY(r.TooLarge);
    QVERIFY(r.CurlCode != 0);
    rq.Url = http.Url(QStringLiteral("/__stall/10"));
    rq.MaxBody = 16 << 20;
    rq.StopAtFirstBodyByte = true;
    r = client.Run(rq);
    QCOMPARE(r.CurlCode, 0);
    QCOMPARE(r.Status, 200L);

    // A certificate nobody vouches for is refused.
    rq = THttpRequest();
    rq.Url = QStringLiteral("https://127.0.0.1:%1/index.html").arg(https.Port());
    r = client.Run(rq);
    QCOMPARE(r.CurlCode, 60);
    QCOMPARE(r.Status, 0L);
}

// A handler of a header line aborts: the request ends at once, RequestDone follows once.
// A client deleted while running leaves nothing behind.
void TestHttpClient::abortFromAHeaderHandler() {
    THttpClient client;
    QSignalSpy done(&client, &THttpClient::RequestDone);
    int lines = 0;
    connect(&client, &THttpClient::HeaderData, this, [&] {
        ++lines;
        client.Abort();
    });
    THttpRequest rq;
    rq.Url = http.Url(QStringLiteral("/__stall/10"));
    client.Start(rq);
    QVERIFY(done.wait(20000));
    QCOMPARE(lines, 1);
    QVERIFY(client.Result().Aborted);
    QVERIFY(client.Result().CurlCode != 0);
    QVERIFY(!client.Busy());
    QTest::qWait(0);
    QCOMPARE(done.size(), 1);

    auto* doomed = new THttpClient;
    QSignalSpy firstLine(doomed, &THttpClient::HeaderData);
    doomed->Start(rq);
    QVERIFY(firstLine.wait(20000));
    delete doomed;
    QCoreApplication::processEvents();
}

void TestHttpClient::secondRequestWhileBusy() {
    THttpClient client;
    THttpRequest rq;
    rq.Url = http.Url(QStringLiteral("/index.html"));
    client.Start(rq);
    QVERIFY_THROWS_EXCEPTION(EHttpClient, client.Start(rq));
    QVERIFY_THROWS_EXCEPTION(EHttpClient, client.Run(rq));
    QSignalSpy done(&client, &THttpClient::RequestDone);
    QVERIFY(done.wait(20000));
    QCOMPARE(client.Result().Status, 200L);
}

// The program quits while Run waits on a stalled transfer: the wait ends, the request is
// aborted. (Last: it runs the application's own loop.)
void TestHttpClient::waitEndsWhenTheProgramQuits() {
    THttpClient client;
    connect(&client, &THttpClient::HeaderData, this, [] { QCoreApplication::exit(0); });
    THttpResult result;
    bool returned = false;
    QTimer::singleShot(0, this, [&] {
        THttpRequest rq;
        rq.Url = http.Url(QStringLiteral("/__stall/10"));
        result = client.Run(rq);
        returned = true;
    });
    QCoreApplication::exec();
    QVERIFY(returned);
    QVERIFY(result.Aborted);
    QVERIFY(!client.Busy());
}

QTEST_GUILESS_MAIN(TestHttpClient)
#include "test_http_client.moc"
