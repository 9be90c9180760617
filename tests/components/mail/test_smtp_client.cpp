// The SMTP client against aiosmtpd: progress during DATA, the protocol trace, abort
// during a network wait, a server that drops the connection, implicit TLS.
#include "components/mail/SMTP.h"
#include "tests/support/TestPeer.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {
// A header block, then count numbered lines of about 60 bytes each, then a line that begins with a
// dot. 5000 lines give roughly 310000 bytes, above the 300000 that progressAndTrace expects.
QList<QByteArray> messageLines(int count) {
    QList<QByteArray> lines = {"From: alice@example.org", "To: bob@example.org", "Subject: trace", ""};
    for (int i = 0; i < count; ++i)
        lines << "line " + QByteArray::number(i) + " of the message text, long enough to make some bytes";
    lines << ".a line that starts with a dot";
    return lines;
}

// Returns an empty array on failure, so checks on a missing trace fail on their content instead of
// throwing.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestSmtpClient : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // Starts the server script with a folder under dir named after the mode, plus the credentials
    // and the mode. Later checks read tls/cert.pem and tls/1.eml from that folder. On failure the
    // peer's error is logged so the caller's QVERIFY has a cause.
    bool start(TestPeer& peer, const QString& mode) {
        const bool ok = peer.Start(TestPeer::Script(QStringLiteral("smtpd.py")),
                                   {dir.filePath(mode), QStringLiteral("alice"), QStringLiteral("secret"), mode});
        if (!ok)
            qWarning("%s", qPrintable(peer.Error()));
        return ok;
    }
    // The credentials must match the ones start passed to the server.
    void setUp(TclSMTP& smtp, const TestPeer& peer) {
        smtp.Server = QStringLiteral("127.0.0.1");
        smtp.Port = peer.Port();
        smtp.UserName = QStringLiteral("alice");
        smtp.Password = QStringLiteral("secret");
        smtp.MailFrom = QStringLiteral("alice@example.org");
        smtp.Recipients = {QStringLiteral("bob@example.org")};
    }

private slots:
    // Expected trace fragments. PLAIN shows its credentials masked on the AUTH line, followed by
    // 235. LOGIN shows the 334 prompt instead.
    void progressAndTrace_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QByteArray>("auth");
        QTest::newRow("AUTH PLAIN") << "plain" << QByteArray("\r\n---> AUTH PLAIN ********\r\n<--- 235");
        QTest::newRow("AUTH LOGIN") << "login" << QByteArray("\r\n---> AUTH LOGIN\r\n<--- 334 ");
    }
    void progressAndTrace() {
        QFETCH(QString, mode);
        QFETCH(QByteArray, auth);
        TestPeer peer;
        QVERIFY(start(peer, mode));
        const QString log = dir.filePath(mode + QStringLiteral(".log"));
        // Both sessions write the same log path. The later checks depend on the second session
        // appending to it.
        for (int run = 0; run < 2; ++run) {
            TclSMTP smtp;
            setUp(smtp, peer);
            smtp.Trace(log, "\r\n---> ", "\r\n<--- ");
            smtp.MailData = messageLines(5000);
            QList<QPair<qint64, qint64>> events;
            connect(&smtp, &TclSMTP::OnProgress, this, [&](qint64 count, qint64 size) { events.append({count, size}); });
            smtp.Open();
            smtp.Send();
            smtp.Close();
            // Waits until the last reported count equals the total size, so the final progress
            // event has arrived.
            QTRY_VERIFY(!events.isEmpty() && events.last().first == events.last().second);
            // The first event must report 0 bytes sent. Counts must rise strictly while the total
            // stays fixed, and there must be more than two events, so progress is reported during
            // DATA and not only at its ends.
            const qint64 size = events.first().second;
            QVERIFY(size > 300000);
            QCOMPARE(events.first().first, 0);
            QVERIFY(events.size() > 2);
            for (qsizetype i = 1; i < events.size(); ++i)
                QVERIFY(events[i].first > events[i - 1].first && events[i].second == size);

            const QByteArray trace = readFile(log);
            QVERIFY2(trace.startsWith("\r\n<--- 220 "), trace.left(80).constData());
            QVERIFY(trace.contains("\r\n---> EHLO "));
            QVERIFY2(trace.contains(auth), trace.constData());
            // LOGIN sends the user name and the password as two masked lines per session, so the
            // cumulative log holds 2, then 4. PLAIN holds none, because its mask sits on the AUTH
            // line.
            QCOMPARE(trace.count("\r\n---> ********\r\n<--- "), mode == QLatin1String("login") ? 2 * (run + 1) : 0);
            QVERIFY(trace.contains("\r\n---> MAIL FROM:<alice@example.org>\r\n<--- 250"));
            QVERIFY(trace.contains("\r\n---> DATA\r\n<--- 354"));
            // The message text is logged only as a placeholder, whose byte count equals the size
            // reported by progress.
            QVERIFY(trace.contains(QByteArray("\r\n---> <message text, " + QByteArray::number(size) + " bytes>\r\n<--- 250")));
            QVERIFY(trace.endsWith("\r\n---> QUIT\r\n<--- 221 Bye"));
            QVERIFY(!trace.contains("line 17 of the message"));
            // Neither the password nor the base64 of the password or user name may appear in the
            // trace.
            QVERIFY(!trace.contains("secret"));
            QVERIFY(!trace.contains(QByteArray("secret").toBase64()));
            QVERIFY(!trace.contains(QByteArray("alice").toBase64()));
            QCOMPARE(trace.count("\r\n---> QUIT"), run + 1); // the second session is appended
            // The log must grant no rights to group or others.
            const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                                    QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
            QCOMPARE(QFile::permissions(log) & others, QFileDevice::Permissions());
        }
    }

    void abortEndsNetworkWaits() {
        // A server that accepts and never greets: Open waits for the greeting.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        TclSMTP smtp;
        smtp.Server = QStringLiteral("127.0.0.1");
        smtp.Port = silent.serverPort();
        smtp.TimeOutMs = 600000; // only Abort can end this wait within the test's time
        // This slot can run only while Open is waiting for the greeting, so the test depends on
        // that wait processing events.
        connect(&silent, &QTcpServer::newConnection, &smtp, [&] { smtp.Abort(); });
        try {
            smtp.Open();
            QFAIL("opened");
        } catch (const EclMailError& e) {
            QCOMPARE(e.Message, TclMailClient::CancelledMessage());
        }
        QVERIFY(!smtp.Active());

        // A server that stops reading after "354": Send waits to hand over the text.
        TestPeer hold;
        QVERIFY(start(hold, QStringLiteral("hold")));
        // The same client object, already aborted once, is pointed at a server that stops reading
        // after 354.
        setUp(smtp, hold);
        smtp.MailData = messageLines(200000); // far more than the socket buffers take
        // Aborts on the first report of a nonzero count, that is, once some text has gone out and
        // the server has stopped reading.
        connect(&smtp, &TclSMTP::OnProgress, &smtp, [&](qint64 count) {
            if (count > 0)
                smtp.Abort();
        });
        smtp.Open();
        try {
            smtp.Send();
            QFAIL("sent");
        } catch (const EclMailError& e) {
            QCOMPARE(e.Message, TclMailClient::CancelledMessage());
        }
        QVERIFY(!smtp.Active());
        // The client is usable again afterwards.
        TestPeer plain;
        QVERIFY(start(plain, QStringLiteral("plain")));
        // The aborting slot must be removed first, or the third session would abort as well.
        disconnect(&smtp, &TclSMTP::OnProgress, nullptr, nullptr);
        setUp(smtp, plain);
        smtp.MailData = messageLines(3);
        smtp.Open();
        smtp.Send();
        smtp.Close();
    }

    // With about 100000 lines in flight, the server drops the link. The error must be non-empty
    // and must differ from the cancel message, and the client must end up inactive.
    void serverDropsDuringData() {
        TestPeer drop;
        QVERIFY(start(drop, QStringLiteral("drop")));
        TclSMTP smtp;
        setUp(smtp, drop);
        smtp.MailData = messageLines(100000);
        smtp.Open();
        try {
            smtp.Send();
            QFAIL("sent");
        } catch (const EclMailError& e) {
            QVERIFY2(e.Message != TclMailClient::CancelledMessage() && !e.Message.isEmpty(), qPrintable(e.Message));
        }
        QVERIFY(!smtp.Active());
    }

    // UseSSL is set before the first Open, which must fail because no CA certificates are
    // configured yet. Once the server's certificate is loaded, the session must succeed.
    void implicitTls() {
        TestPeer tls;
        QVERIFY(start(tls, QStringLiteral("tls")));
        TclSMTP smtp;
        setUp(smtp, tls);
        smtp.MailData = messageLines(10);
        smtp.UseSSL = true;
        // Without trusting the server's own certificate the connection is refused.
        QVERIFY_THROWS_EXCEPTION(EclMailError, smtp.Open());
        smtp.CaCertificates = QSslCertificate::fromPath(dir.filePath(QStringLiteral("tls/cert.pem")));
        QCOMPARE(smtp.CaCertificates.size(), 1);
        smtp.Open();
        smtp.Send();
        smtp.Close();
        // The server writes the stored message after the session, so the test polls for the file.
        QTRY_VERIFY(QFile::exists(dir.filePath(QStringLiteral("tls/1.eml"))));
        // The dot-led line must be stored without any added dot.
        QVERIFY(readFile(dir.filePath(QStringLiteral("tls/1.eml"))).contains("\r\n.a line that starts with a dot\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestSmtpClient)
#include "test_smtp_client.moc"
