// The HTTP client against the loopback test servers (tests/servers/httpd.py, httpsd.py).
#include "components/http/HttpClient.h"
#include "tests/support/TestPeer.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>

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
    void bodyToFile_data();
    void bodyToFile();
    void bodyToUnwritableFile();
    void waitEndsWhenTheProgramQuits();

private:
    // These live for the whole test case, so both servers keep serving root to every test function
    // until the object is destroyed.
    QTemporaryDir root;
    TestPeer http;
    TestPeer https;
};

void TestHttpClient::initTestCase() {
    // The page is written before either server starts. Its content must equal page in
    // outcomes_data.
    QFile page(root.filePath(QStringLiteral("index.html")));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<html><body>hello</body></html>");
    page.close();
    QVERIFY2(http.StartHttp(root.path()), qPrintable(http.Error()));
    QVERIFY2(https.Start(QStringLiteral("python3"),
                         {TestPeer::Script(QStringLiteral("httpsd.py")), root.path()}),
             qPrintable(https.Error()));
}

// curlCode is the code the row expects from the client. The row names say why each nonzero code is
// expected; status 0 means no response line ever arrived.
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
    // With MaxRedirects 0, the 302 itself is the completed result, body included.
    QTest::newRow("redirect not followed")
        << "/__chain/1/index.html" << false << 0 << 60000 << 0 << 302 << QByteArray("moved");
    QTest::newRow("5 redirects within 5")
        << "/__chain/5/index.html" << false << 5 << 60000 << 0 << 200 << page;
    // Six hops exceed the limit of 5. The last status seen (302) is still reported alongside the
    // failure code.
    QTest::newRow("6 redirects over 5")
        << "/__chain/6/index.html" << true << 5 << 60000 << 47 << 302 << QByteArray();
    // The target's scheme is refused even though the redirect limit is not reached.
    QTest::newRow("redirect to ftp refused")
        << "/__redirect/302?to=ftp://127.0.0.1/x" << true << 5 << 60000 << 1 << 302 << QByteArray();
    QTest::newRow("stall with 1 s time-out")
        << "/__slow/600000/index.html" << true << 0 << 1000 << 28 << 0 << QByteArray();
    // The 200 status line is already recorded when the header count overflows, so Status stays 200
    // despite the failure.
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
    // Run blocks until the request ends and returns its result.
    const THttpResult r = client.Run(rq);
    QVERIFY2(r.CurlCode == curlCode,
             qPrintable(QString::number(r.CurlCode) + QStringLiteral(" ") + r.CurlError));
    // CurlError is non-empty exactly when the code is nonzero.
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
    // The line count is recorded at RequestDone. Equality with the final count below proves no
    // line arrives after it.
    connect(&client, &THttpClient::RequestDone, this, [&] { doneAfterLines = int(lines.size()); });
    THttpRequest rq;
    rq.Url = http.Url(QStringLiteral("/__chain/1/index.html"));
    rq.Head = true;
    rq.MaxRedirects = 5;
    const THttpResult r = client.Run(rq);
    // Status and Reason come from the final response, not the 302 before it.
    QCOMPARE(r.Status, 200L);
    QCOMPARE(r.Reason, QStringLiteral("OK"));
    QCOMPARE(doneAfterLines, int(lines.size()));
    QVERIFY(!lines.contains(QString()));
    const QStringList status = lines.filter(QRegularExpression(QStringLiteral("^HTTP/")));
    QCOMPARE(status, (QStringList{QStringLiteral("HTTP/1.1 302 Found"),
                                  QStringLiteral("HTTP/1.1 200 OK")}));
    QVERIFY(lines.contains(QStringLiteral("Location: /__chain/0/index.html")));
    // The first response's Location line precedes the second status line, so lines keep their
    // order across responses.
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
    // /__echo returns the request it received as the body, with lines ending in "\n".
    QVERIFY2(r.Body.startsWith("GET /__echo HTTP/1.0\n"), r.Body.constData());
    QVERIFY(r.Body.contains("User-Agent: Mozilla/3.0 (compatible)\n"));
    QVERIFY(r.Body.contains("Accept: image/gif, */*\n"));
    QVERIFY(!r.Body.contains("Cache-Control"));

    // Bodies are bounded; a transfer can also end, complete, at its first body byte.
    rq = THttpRequest();
    rq.Url = http.Url(QStringLiteral("/index.html"));
    // The page is 31 bytes, over the cap of 10, so the transfer fails and is flagged TooLarge.
    rq.MaxBody = 10;
    r = client.Run(rq);
    QVERIFY(r.TooLarge);
    QVERIFY(r.CurlCode != 0);
    rq.Url = http.Url(QStringLiteral("/__stall/10"));
    // 16 << 20 is 16 MiB, a cap that plays no part here. Stopping at the first body byte ends the
    // stalled response as a success.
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
    // Status stays 0 because the exchange fails before any HTTP response is read.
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
        // Abort is called from inside the signal handler while the first line is being delivered.
        client.Abort();
    });
    THttpRequest rq;
    rq.Url = http.Url(QStringLiteral("/__stall/10"));
    client.Start(rq);
    // Start returns at once, unlike Run, so completion is awaited through the spy.
    QVERIFY(done.wait(20000));
    QCOMPARE(lines, 1);
    QVERIFY(client.Result().Aborted);
    QVERIFY(client.Result().CurlCode != 0);
    QVERIFY(!client.Busy());
    // Running pending events lets a late second RequestDone land before the count is checked.
    QTest::qWait(0);
    QCOMPARE(done.size(), 1);

    auto* doomed = new THttpClient;
    QSignalSpy firstLine(doomed, &THttpClient::HeaderData);
    doomed->Start(rq);
    QVERIFY(firstLine.wait(20000));
    // The client is deleted mid-transfer, after its first header line.
    delete doomed;
    // Anything the deleted client left queued runs here, so leftover callbacks would surface
    // within this test.
    QCoreApplication::processEvents();
}

void TestHttpClient::secondRequestWhileBusy() {
    THttpClient client;
    THttpRequest rq;
    rq.Url = http.Url(QStringLiteral("/index.html"));
    client.Start(rq);
    // Both Start and Run throw while a request is in flight. The first request carries on and
    // completes below.
    QVERIFY_THROWS_EXCEPTION(EHttpClient, client.Start(rq));
    QVERIFY_THROWS_EXCEPTION(EHttpClient, client.Run(rq));
    QSignalSpy done(&client, &THttpClient::RequestDone);
    QVERIFY(done.wait(20000));
    QCOMPARE(client.Result().Status, 200L);
}

void TestHttpClient::bodyToFile_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<qsizetype>("maxBody");
    QTest::addColumn<QDateTime>("since"); // If-Modified-Since, invalid for none
    QTest::addColumn<QString>("refusal"); // what the file check answers
    QTest::addColumn<int>("stallMs");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("curlCode");
    QTest::addColumn<QString>("outcome"); // saved, notModified, cutShort, tooLarge, fileError, failed
    // 16 MiB, large enough that only the "over the cap" row hits the limit.
    const qsizetype big = 16 << 20;
    const QDateTime old(QDate(2006, 11, 8), QTime(0, 0), Qt::UTC);
    // The current time in seconds goes into the /__dated/ path, so that resource is newer than old
    // and is sent in full.
    const QString now = QString::number(QDateTime::currentSecsSinceEpoch());
    QTest::newRow("whole") << "/__big/300000" << big << QDateTime() << QString() << 0 << 200 << 0 << "saved";
    QTest::newRow("newer than the date")
        << QStringLiteral("/__dated/") + now + QStringLiteral("/index.html") << big << old << QString() << 0 << 200 << 0 << "saved";
    QTest::newRow("not newer: 304")
        << "/__dated/946684800/index.html" << big << old << QString() << 0 << 304 << 0 << "notModified";
    QTest::newRow("404") << "/missing.zip" << big << QDateTime() << QString() << 0 << 404 << 0 << "failed";
    QTest::newRow("cut short") << "/__cut/5000" << big << QDateTime() << QString() << 0 << 200 << 18 << "cutShort";
    // The 300000-byte body exceeds the 1000-byte cap, so the download stops and the old file must
    // stay.
    QTest::newRow("over the cap") << "/__big/300000" << qsizetype(1000) << QDateTime() << QString() << 0 << 200
                                  << 23 << "tooLarge";
    // A non-empty string from CheckFile refuses a body that arrived whole. The transfer itself
    // still ends with code 0 and status 200.
    QTest::newRow("refused by the check")
        << "/index.html" << big << QDateTime() << "not wanted" << 0 << 200 << 0 << "fileError";
    // StallTimeoutMs 1000 ends a transfer that stops sending after its 200 header; the row is
    // expected to fail.
    QTest::newRow("stalled") << "/__stall/10" << big << QDateTime() << QString() << 1000 << 200 << 28 << "failed";
}

// A body saved to a file: "<name>.part" while it comes, renamed over the old file only when
// whole and accepted; in every other case the old file stays as it was and no part is left.
void TestHttpClient::bodyToFile() {
    QFETCH(QString, path);
    QFETCH(qsizetype, maxBody);
    QFETCH(QDateTime, since);
    QFETCH(QString, refusal);
    QFETCH(int, stallMs);
    QFETCH(int, status);
    QFETCH(int, curlCode);
    QFETCH(QString, outcome);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("update.zip"));
    // Known content in the target shows whether any failed case overwrote it.
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("the copy in hand");
    old.close();

    THttpClient client;
    QList<qint64> received;
    qint64 announced = -1;
    connect(&client, &THttpClient::Progress, this, [&](qint64 done, qint64 total) {
        received << done;
        announced = total;
    });
    QString checked;
    THttpRequest rq;
    rq.Url = http.Url(path);
    rq.MaxBody = maxBody;
    rq.IfModifiedSince = since;
    rq.StallTimeoutMs = stallMs;
    rq.SaveTo = target;
    // CheckFile receives the part file's path; an empty string accepts it.
    rq.CheckFile = [&](const QString& part) {
        checked = part;
        return refusal;
    };
    const THttpResult r = client.Run(rq);
    QVERIFY2(r.CurlCode == curlCode, qPrintable(QString::number(r.CurlCode) + u' ' + r.CurlError));
    QCOMPARE(int(r.Status), status);
    // At most one outcome flag is set, and for "failed" none is.
    QCOMPARE(r.Saved, outcome == QLatin1String("saved"));
    QCOMPARE(r.NotModified, outcome == QLatin1String("notModified"));
    QCOMPARE(r.CutShort, outcome == QLatin1String("cutShort"));
    QCOMPARE(r.TooLarge, outcome == QLatin1String("tooLarge"));
    QCOMPARE(r.FileError, outcome == QLatin1String("fileError") ? refusal : QString());
    // With SaveTo set, the body goes only to the file, never into Body.
    QVERIFY(r.Body.isEmpty());
    // The check sees the part file, and only of a whole 2xx body.
    QCOMPARE(checked, outcome == QLatin1String("saved") || outcome == QLatin1String("fileError")
                          ? target + QStringLiteral(".part") : QString());
    // Whatever the outcome, only the target remains, so no "update.zip.part" may be left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("update.zip")});
    QFile result(target);
    QVERIFY(result.open(QIODevice::ReadOnly));
    if (r.Saved) {
        QCOMPARE(result.size(), r.BodyBytes);
        QVERIFY(r.BodyBytes > 0);
        // The last progress report equals the bytes saved, the announced total matches, and the
        // reports never decrease.
        QCOMPARE(received.last(), r.BodyBytes);
        QCOMPARE(announced, r.BodyBytes);
        QVERIFY(std::is_sorted(received.begin(), received.end()));
    } else {
        QCOMPARE(result.readAll(), QByteArray("the copy in hand"));
    }
}

// The part file cannot be made (a file stands where its folder should be): the request
// ends at once with the reason, and nothing is sent.
void TestHttpClient::bodyToUnwritableFile() {
    QTemporaryDir dir;
    // A plain file named "folder" stops the client from creating "folder/update.zip.part".
    QFile blocker(dir.filePath(QStringLiteral("folder")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    THttpClient client;
    THttpRequest rq;
    rq.Url = http.Url(QStringLiteral("/index.html"));
    rq.SaveTo = dir.filePath(QStringLiteral("folder/update.zip"));
    const THttpResult r = client.Run(rq);
    QVERIFY2(r.FileError.startsWith(QStringLiteral("Could not write \"") + rq.SaveTo + QStringLiteral(".part\"")),
             qPrintable(r.FileError));
    QVERIFY(r.CurlCode != 0);
    // Status 0 and a nonzero code show the request failed before any response.
    QCOMPARE(r.Status, 0L);
    QVERIFY(!r.Saved);
    QVERIFY(!client.Busy());
}

// The program quits while Run waits on a stalled transfer: the wait ends, the request is
// aborted. (Last: it runs the application's own loop.)
void TestHttpClient::waitEndsWhenTheProgramQuits() {
    THttpClient client;
    // A header line means the stalled request is under way. Exiting then asks the loop that Run
    // waits on to end.
    connect(&client, &THttpClient::HeaderData, this, [] { QCoreApplication::exit(0); });
    // Should the request end some other way (no server), the test fails instead of hanging.
    connect(&client, &THttpClient::RequestDone, this, [] { QCoreApplication::exit(1); });
    THttpResult result;
    bool returned = false;
    // Run is started from a queued call so it runs inside exec(). exec can only return after Run's
    // wait ends and the lambda finishes.
    QTimer::singleShot(0, this, [&] {
        THttpRequest rq;
        rq.Url = http.Url(QStringLiteral("/__stall/10"));
        result = client.Run(rq);
        returned = true;
    });
    // This is the application's own event loop; once exit is called it does not run again in this
    // process.
    QCoreApplication::exec();
    // returned shows Run came back rather than being left waiting after the quit.
    QVERIFY(returned);
    QVERIFY(result.Aborted);
    QVERIFY(!client.Busy());
}

QTEST_GUILESS_MAIN(TestHttpClient)
#include "test_http_client.moc"
