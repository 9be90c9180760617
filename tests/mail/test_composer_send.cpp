// The composer's sending against aiosmtpd (plain, TLS, refusing, dropping, holding), the
// delivered message read by Python's MIME parser, and one round trip through Dovecot.
#include "mail/ComposerSend.h"
#include "mail/MailTransfer.h"
#include "tests/support/PythonMime.h"
#include "tests/support/TestPeer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Bytes of a small picture that ExportBody writes beside the exported HTML; the tests compare it
// by SHA-256 against the delivered inline part and the body saved after the POP3 round trip.
const QByteArray png = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");

// Writes nothing and reports nothing if the file cannot be opened, so a failed write only shows up
// later as a missing or empty file in an assertion.
void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(data);
}
// Returns an empty array when the file cannot be opened, so a missing file makes the comparison
// fail instead of aborting the test.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// Lowercase hex of the SHA-256 digest, the form compared with the "sha256" field that
// ParseMimeWithPython returns for a part.
QString sha256(const QByteArray& data) { return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex()); }

// The send with what the window would show.
struct Rig {
    // Must be declared before send, because send is built from a reference to it and members are
    // initialised in declaration order.
    TclMailAccounts accounts;
    TComposerSend send{accounts};
    QStringList statuses;
    QList<int> progress;
    QList<bool> busy;
    // Fills in an account whose user and password match the credentials the SMTP peers are started
    // with, and one recipient, subject and plain text, so that a plain Send succeeds unless a test
    // changes something.
    Rig(const QString& buildFolder, int port) {
        accounts.EMail = QStringLiteral("alice@example.org");
        accounts.SMTPServer = QStringLiteral("127.0.0.1");
        accounts.SMTPPort = port;
        accounts.SMTPUser = QStringLiteral("alice");
        accounts.SMTPPassword = QStringLiteral("secret");
        send.BuildFolder = buildFolder;
        send.To = QStringLiteral("bob@example.org");
        send.Subject = QStringLiteral("Hello");
        send.PlainText = QStringLiteral("Hello Bob");
        // Stands in for the editor's HTML export: it writes the page to the given path and
        // img1.png into the same folder, and the page's relative img reference is what the sender
        // must turn into a cid: link.
        send.ExportBody = [](const QString& html) {
            writeFile(html, "<html><head><title>Quillmoor File</title></head><body><p>Hello <b>Bob</b></p>"
                            "<img src=\"img1.png\"></body></html>");
            writeFile(QFileInfo(html).absolutePath() + QStringLiteral("/img1.png"), png);
        };
        // Each signal is appended in arrival order, so tests can compare the whole sequence of
        // statuses, progress values and busy flags.
        QObject::connect(&send, &TComposerSend::StatusChanged, [this](const QString& s) { statuses << s; });
        QObject::connect(&send, &TComposerSend::ProgressChanged, [this](int p) { progress << p; });
        QObject::connect(&send, &TComposerSend::SendingChanged, [this](bool b) { busy << b; });
    }
    // Gives an empty string before any status has arrived.
    QString last() const { return statuses.isEmpty() ? QString() : statuses.last(); }
};
} // namespace

// Qt runs the private slots in declaration order against one temporary folder, so the main SMTP
// peer, the lazily started peers and the delivery count carry over from one test to the next.
class TestComposerSend : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // smtpd is started once in initTestCase; second and tls are started on first use in
    // accountSettingsHonoured and reused by later rows.
    TestPeer smtpd, second, tls;
    // Number of messages the main peer has stored so far; tests that deliver through it raise it
    // and expect the next file to be named <count>.eml, so sendsHtml expects 1.eml and the round
    // trip 2.eml.
    int delivered = 0;

    // Folder where the main peer stores each delivered message and its envelope.
    QString inbox() const { return dir.filePath(QStringLiteral("smtp")); }
    QString build() const { return dir.filePath(QStringLiteral("build")); }
    // The mode names both the peer's storage folder under the temporary folder and the mode
    // argument given to the script; on failure the peer's error is logged and false is returned.
    bool start(TestPeer& peer, const QString& mode) {
        const bool ok = peer.Start(TestPeer::Script(QStringLiteral("smtpd.py")),
                                   {dir.filePath(mode), QStringLiteral("alice"), QStringLiteral("secret"), mode});
        if (!ok)
            qWarning("%s", qPrintable(peer.Error()));
        return ok;
    }
    // Creates the files subfolder first, since QFile cannot write into a folder that does not
    // exist, and returns the full path to use in AttachmentList.
    QString attachment(const QString& name, const QByteArray& data) {
        const QString path = dir.filePath(QStringLiteral("files/") + name);
        QDir().mkpath(dir.filePath(QStringLiteral("files")));
        writeFile(path, data);
        return path;
    }

private slots:
    // The main peer gets no mode argument, unlike the peers started through start().
    void initTestCase() {
        QVERIFY2(smtpd.Start(TestPeer::Script(QStringLiteral("smtpd.py")),
                             {inbox(), QStringLiteral("alice"), QStringLiteral("secret")}),
                 qPrintable(smtpd.Error()));
    }

    void sendsHtmlMailWithPicturesAndAttachments() {
        Rig rig(build(), smtpd.Port());
        // The trace is written as a log file in the temporary folder and checked at the end of
        // this test.
        rig.send.StartTrace(dir.path());
        // Names may hold the separators and "@" in quotes and comments.
        rig.send.To = QStringLiteral("bob@example.org (Bob; at home, bob@home), \"Carl, the @boss\" <carl@example.org>");
        rig.send.Cc = QStringLiteral("dora@example.org");
        rig.send.Bcc = QStringLiteral("hidden@example.org");
        // The delivered Subject header is expected to read with a single space where the pasted CR
        // LF was.
        rig.send.Subject = QStringLiteral("오늘\r\n어떠세요?"); // a pasted line break
        // The message is expected to name this charset as EUC-KR in the text part.
        rig.send.Charset = QStringLiteral("KSC5601");
        rig.send.PlainText = QStringLiteral("오늘 어떠세요?");
        const QByteArray report = QByteArray(200000, 'r');
        // Non-ASCII file names are checked below to come back unchanged from the parsed message.
        const QString first = attachment(QStringLiteral("Überblick für 2026.txt"), "plain text attachment\n");
        const QString second = attachment(QStringLiteral("Отчёт.bin"), report);
        // The last entry has no closing semicolon, so it is not taken as an attachment; the send
        // still succeeds and only two attachment parts arrive.
        rig.send.AttachmentList = first + QStringLiteral(";\r\n") + second + QStringLiteral(";\r\n/typed/without/semicolon.txt");
        // A file left from an earlier send is gone before this one is built.
        QDir().mkpath(build());
        writeFile(build() + QStringLiteral("/stale.png"), png);
        // A second Send during the send is ignored.
        int ignored = 0;
        connect(&rig.send, &TComposerSend::ProgressChanged, this, [&](int percent) {
            if (percent > 0 && !rig.send.Send())
                ++ignored;
        });

        // Send returns only when the whole dialogue is over, so every signal below has already
        // been recorded.
        QVERIFY(rig.send.Send());
        QCOMPARE(rig.statuses, (QStringList{QStringLiteral("Connecting to 127.0.0.1... "), QStringLiteral("Sending Message ... "),
                                            QStringLiteral("Logging out ... "), QStringLiteral("Message Sent")}));
        // The busy flag goes on once and off once, even though the nested Send calls were made.
        QCOMPARE(rig.busy, (QList<bool>{true, false}));
        QCOMPARE(rig.progress.first(), 0);
        QCOMPARE(rig.progress.last(), 100);
        QVERIFY(ignored > 0);
        QVERIFY(!rig.send.Sending());
        // The stale file proves the build folder is emptied before the message is built, while the
        // freshly exported page is left there after the send.
        QVERIFY(!QFile::exists(build() + QStringLiteral("/stale.png")));
        QVERIFY(QFile::exists(build() + QStringLiteral("/Quillmoor.html")));
        // The build folder must carry neither the group nor the other read permission.
        QCOMPARE(QFile::permissions(build()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());

        ++delivered;
        const QString eml = inbox() + QStringLiteral("/%1.eml").arg(delivered);
        // The peer writes the message in its own process, so the test polls until the file
        // appears.
        QTRY_VERIFY(QFile::exists(eml));
        // The envelope lists the sender first, then the To, Cc and Bcc addresses one per line, so
        // Bcc is delivered even though it has no header.
        QCOMPARE(readFile(inbox() + QStringLiteral("/%1.env").arg(delivered)),
                 QByteArray("alice@example.org\nbob@example.org\ncarl@example.org\ndora@example.org\nhidden@example.org\n"));
        const QJsonObject m = ParseMimeWithPython(readFile(eml));
        QVERIFY(m[QStringLiteral("Bcc")].isNull());
        QCOMPARE(m[QStringLiteral("From")].toString(), QStringLiteral("alice@example.org"));
        QCOMPARE(m[QStringLiteral("Subject")].toString(), QStringLiteral("오늘 어떠세요?"));
        // Expected shape: a related part holding the plain and HTML alternatives plus the picture,
        // followed by the two attachments.
        const QJsonArray top = m[QStringLiteral("root")].toObject()[QStringLiteral("parts")].toArray();
        QCOMPARE(top.size(), 3);
        const QJsonArray related = top[0].toObject()[QStringLiteral("parts")].toArray();
        const QJsonArray texts = related[0].toObject()[QStringLiteral("parts")].toArray();
        QCOMPARE(texts[0].toObject()[QStringLiteral("charset")].toString(), QStringLiteral("EUC-KR"));
        QCOMPARE(texts[0].toObject()[QStringLiteral("text")].toString().trimmed(), rig.send.PlainText);
        // The picture's Content-ID must appear as a cid: source in the HTML text, replacing the
        // relative img1.png.
        const QString cid = related[1].toObject()[QStringLiteral("cid")].toString();
        QVERIFY(texts[1].toObject()[QStringLiteral("text")].toString().contains(QStringLiteral("src=\"cid:") + cid));
        QCOMPARE(related[1].toObject()[QStringLiteral("sha256")].toString(), sha256(png));
        QCOMPARE(top[1].toObject()[QStringLiteral("filename")].toString(), QStringLiteral("Überblick für 2026.txt"));
        QCOMPARE(top[2].toObject()[QStringLiteral("filename")].toString(), QStringLiteral("Отчёт.bin"));
        QCOMPARE(top[2].toObject()[QStringLiteral("sha256")].toString(), sha256(report));

        // The trace beside the program: the dialogue, without the password.
        const QByteArray trace = readFile(dir.filePath(QStringLiteral("Quillmoor.log")));
        // The AUTH PLAIN argument is masked in the trace, while the server's 235 reply that
        // follows is still logged.
        QVERIFY(trace.contains("\r\n---> AUTH PLAIN ********\r\n<--- 235"));
        QVERIFY(trace.contains("\r\n---> RCPT TO:<hidden@example.org>"));
        // Neither the password nor its Base64 form may appear anywhere in the trace.
        QVERIFY(!trace.contains("secret") && !trace.contains(QByteArray("secret").toBase64()));
        // No Content-Type in the trace means the message content sent after DATA is not logged,
        // only the commands and replies.
        QVERIFY(!trace.contains("Content-Type"));
    }

    // Rows pair a peer mode with the account's SSL and secure-password flags and the status
    // expected to start the last message; both plain2 rows run the peer in plain mode.
    void accountSettingsHonoured_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("ssl");
        QTest::addColumn<bool>("spa");
        QTest::addColumn<QString>("status");
        QTest::newRow("implicit TLS") << "tls" << true << false << "Message Sent";
        QTest::newRow("STARTTLS") << "starttls" << false << false << "Message Sent";
        QTest::newRow("TLS asked of a plain server") << "plain2" << true << false << "Error: Cannot open a secured connection";
        QTest::newRow("secure log-on not offered") << "plain2" << false << true
                                                   << "Error: The server does not offer secure password authentication";
    }
    // The starttls peer is local to each row, while tls and second are members started on first
    // use, so both plain2 rows talk to the same peer.
    void accountSettingsHonoured() {
        QFETCH(QString, mode);
        QFETCH(bool, ssl);
        QFETCH(bool, spa);
        QFETCH(QString, status);
        TestPeer starttls;
        TestPeer& peer = mode == QLatin1String("tls") ? tls : mode == QLatin1String("starttls") ? starttls : second;
        // A port of 0 is taken to mean the peer has not been started yet.
        if (peer.Port() == 0)
            QVERIFY(start(peer, mode == QLatin1String("plain2") ? QStringLiteral("plain") : mode));
        Rig rig(build(), peer.Port());
        rig.accounts.SMTPUseSSL = ssl;
        rig.accounts.SMTPSPA = spa;
        if (mode != QLatin1String("plain2"))
            rig.send.Smtp1.CaCertificates = QSslCertificate::fromPath(dir.filePath(mode + QStringLiteral("/cert.pem")));
        // Send must return true exactly in the rows that expect "Message Sent".
        QCOMPARE(rig.send.Send(), status == QLatin1String("Message Sent"));
        QVERIFY2(rig.last().startsWith(status), qPrintable(rig.last()));
        // Whether the send succeeds or fails, it must end with the busy flag off and no open
        // connection.
        QCOMPARE(rig.busy.last(), false);
        QVERIFY(!rig.send.Smtp1.Active());
        if (mode != QLatin1String("plain2"))
            QTRY_VERIFY(QFile::exists(dir.filePath(mode + QStringLiteral("/1.eml"))));
        if (mode == QLatin1String("starttls"))
            QCOMPARE(rig.send.Smtp1.Security, QStringLiteral("STARTTLS"));
    }

    // Each row breaks exactly one rule that Send must check before opening any connection.
    void refusedBeforeConnecting_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("attachments");
        QTest::addColumn<QString>("status");
        // Recipients made only of blanks and line breaks count as none.
        QTest::newRow("no recipients") << "alice@example.org" << " \r\n " << "" << "Error: The message has no recipients";
        QTest::newRow("no sender") << "" << "bob@example.org" << "" << "Error: The account has no e-mail address";
        QTest::newRow("missing attachment") << "alice@example.org" << "bob@example.org"
                                            << "/no/such/file.pdf;\r\n" << "Error: The attachment \"/no/such/file.pdf\" does not exist";
        // An address the mail parser would read only in part.
        QTest::newRow("two addresses run together") << "alice@example.org" << "bob@example.orgbob@example.org" << ""
                                                    << "Error: \"bob@example.orgbob@example.org\" is not a valid e-mail address";
        // A bad address is reported even when a valid one comes before it.
        QTest::newRow("half an address beside a whole one") << "alice@example.org" << "carol@example.org; bob@" << ""
                                                            << "Error: \"bob@\" is not a valid e-mail address";
        QTest::newRow("a name without an address") << "alice@example.org" << "bob@example.org, Carol Smith" << ""
                                                   << "Error: \"Carol Smith\" is not a valid e-mail address";
        QTest::newRow("sender run together") << "alice@example.orgalice@example.org" << "bob@example.org" << ""
                                             << "Error: \"alice@example.orgalice@example.org\" is not a valid e-mail address";
        // The account address must be a single address; a list is refused with its own message.
        QTest::newRow("two senders") << "alice@example.org, eve@example.org" << "bob@example.org" << ""
                                     << "Error: The account's e-mail address \"alice@example.org, eve@example.org\" is not one address";
        QTest::newRow("folder as attachment") << "alice@example.org" << "bob@example.org"
                                              << "/;\r\n" << "Error: The attachment \"/\" is not a file";
    }
    // The status must be the only one, so the connecting status must never appear.
    void refusedBeforeConnecting() {
        QFETCH(QString, email);
        QFETCH(QString, to);
        QFETCH(QString, attachments);
        QFETCH(QString, status);
        // Listening on a real port lets the test prove afterwards that the refused send never
        // connected.
        QTcpServer server; // nothing may connect to it
        QVERIFY(server.listen(QHostAddress::LocalHost));
        Rig rig(build(), server.serverPort());
        rig.accounts.EMail = email;
        rig.send.To = to;
        rig.send.AttachmentList = attachments;
        QVERIFY(!rig.send.Send());
        QCOMPARE(rig.statuses.size(), 1);
        QVERIFY2(rig.last().startsWith(status), qPrintable(rig.last()));
        QCOMPARE(rig.busy, (QList<bool>{true, false}));
        // With a zero timeout this only checks for an already pending connection, which is enough
        // because Send has returned.
        QVERIFY(!server.waitForNewConnection(0));
    }

    void failuresShowTheReason() {
        // A refused log-on shows the server's own reply.
        Rig rig(build(), smtpd.Port());
        // The peer refuses this password, and the status must begin with the server's 535 reply.
        rig.accounts.SMTPPassword = QStringLiteral("wrong");
        QVERIFY(!rig.send.Send());
        QVERIFY2(rig.last().startsWith(QStringLiteral("Error: 535 ")), qPrintable(rig.last()));
        // The failure is reported through the status, while SmtpError stays empty.
        QVERIFY(rig.send.SmtpError.isEmpty());
        QCOMPARE(rig.busy.last(), false);

        // A server that drops the connection during DATA.
        TestPeer drop;
        QVERIFY(start(drop, QStringLiteral("drop")));
        rig.accounts.SMTPPassword = QStringLiteral("secret");
        rig.accounts.SMTPPort = drop.Port();
        // A 2 MiB attachment keeps the client writing long enough for the drop peer to close the
        // connection during DATA.
        rig.send.AttachmentList = attachment(QStringLiteral("big.bin"), QByteArray(2 * 1024 * 1024, 'b')) + QStringLiteral(";");
        rig.statuses.clear();
        QVERIFY(!rig.send.Send());
        // Three statuses are expected after clearing, the last an error that must not be the
        // cancel message, so a dropped connection is not reported as a user cancel.
        QCOMPARE(rig.statuses.size(), 3);
        QVERIFY2(rig.last().startsWith(QStringLiteral("Error: ")) && rig.last() != QStringLiteral("Error: ") +
                     TclMailClient::CancelledMessage(), qPrintable(rig.last()));
        QCOMPARE(rig.busy.last(), false);
        QVERIFY(!rig.send.Smtp1.Active());

        // Nobody listening.
        rig.accounts.SMTPPort = TestPeer::FreePort();
        // FreePort gives a port on which no peer is listening, so the connection itself fails.
        QVERIFY(!rig.send.Send());
        QVERIFY2(rig.last().startsWith(QStringLiteral("Error: Cannot connect to 127.0.0.1")), qPrintable(rig.last()));
    }

    // Cancel is called from the first progress handler above zero, while Send is still running,
    // and must end the blocked send.
    void cancelDuringBigAttachment() {
        // The server takes "DATA" and then stops reading: only Cancel ends the send.
        TestPeer hold;
        QVERIFY(start(hold, QStringLiteral("hold")));
        Rig rig(build(), hold.Port());
        // The timeout is set high so that, as the existing comment says, only Cancel ends the
        // send.
        rig.send.Timeout = 600000;
        // A 20 MiB attachment is far more than the hold peer will accept before it stops reading.
        QByteArray big(20 * 1024 * 1024, Qt::Uninitialized);
        // Each byte is derived from its index, for example index 1 gives 7919 >> 3 = 989, whose
        // low byte is 221.
        for (qsizetype i = 0; i < big.size(); ++i)
            big[i] = char((i * 7919) >> 3);
        rig.send.AttachmentList = attachment(QStringLiteral("twenty.bin"), big) + QStringLiteral(";\r\n");
        bool cancelled = false;
        // The cancelled flag makes Cancel run only once, even if more progress arrives before Send
        // returns.
        connect(&rig.send, &TComposerSend::ProgressChanged, this, [&](int percent) {
            if (percent > 0 && !cancelled) {
                cancelled = true;
                QVERIFY(rig.send.Sending());
                rig.send.Cancel();
            }
        });
        QVERIFY(!rig.send.Send());
        QVERIFY(cancelled);
        QCOMPARE(rig.last(), QStringLiteral("Error: ") + TclMailClient::CancelledMessage());
        // Progress must stop short of 100, since the message was never fully sent.
        QVERIFY(rig.progress.last() < 100);
        QCOMPARE(rig.busy, (QList<bool>{true, false}));
        QVERIFY(!rig.send.Smtp1.Active());
    }

    // Rows show ParseAttachmentList taking each line up to its last semicolon and dropping lines
    // that have none or that yield nothing.
    void parsing_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("two entries") << "/a/b.txt;\r\n/c d/e.pdf;\r\n" << QStringList{QStringLiteral("/a/b.txt"), QStringLiteral("/c d/e.pdf")};
        // A line with no semicolon is dropped, so "/c" is not returned.
        QTest::newRow("third typed without ;") << "/a;\r\n/b;\r\n/c" << QStringList{QStringLiteral("/a"), QStringLiteral("/b")};
        QTest::newRow("up to the last ;") << "/x;y/z.txt;\n" << QStringList{QStringLiteral("/x;y/z.txt")};
        // The lines are ";", " " and ";;": the first gives an empty entry and is dropped, the
        // second has no semicolon, and the third keeps everything before its last semicolon,
        // giving ";".
        QTest::newRow("empty entries") << ";\r\n \r\n;;\r\n" << QStringList{QStringLiteral(";")};
        QString many;
        QStringList manyFiles;
        // Each entry is about 40 characters, so 300 entries make roughly 12,000 characters, and
        // every one must come back.
        for (int i = 0; i < 300; ++i) { // far past 4,096 characters
            many += QStringLiteral("/a/rather/long/folder/name/file%1.txt;\r\n").arg(i);
            manyFiles << QStringLiteral("/a/rather/long/folder/name/file%1.txt").arg(i);
        }
        QTest::newRow("the whole list") << many << manyFiles;
    }
    void parsing() {
        QFETCH(QString, text);
        QFETCH(QStringList, files);
        QCOMPARE(TComposerSend::ParseAttachmentList(text), files);
    }

    // The message is sent through the main SMTP peer, copied into a POP3 peer's maildir, fetched
    // with TMailTransfer and parsed again with TclMailMessage.
    void roundTripThroughDovecot() {
        QTemporaryDir popDir;
        TestPeer pop3d;
        QVERIFY2(pop3d.Start(TestPeer::Script(QStringLiteral("pop3d.sh")),
                             {popDir.path(), QStringLiteral("bob"), QStringLiteral("pw")}),
                 qPrintable(pop3d.Error()));
        Rig rig(build(), smtpd.Port());
        rig.send.Subject = QStringLiteral("Round trip – Đoàn kết");
        // UTF-7 is used for the text, and the parsed subject and plain text must still match what
        // was set.
        rig.send.Charset = QStringLiteral("UTF-7");
        rig.send.PlainText = QStringLiteral("Đoàn kết là sức mạnh.");
        rig.send.AttachmentList = attachment(QStringLiteral("naïve.txt"), "attached\n") + QStringLiteral(";\r\n");
        QVERIFY(rig.send.Send());
        ++delivered;
        const QString eml = inbox() + QStringLiteral("/%1.eml").arg(delivered);
        QTRY_VERIFY(QFile::exists(eml));
        // Delivered into Bob's maildir, as a local delivery agent would.
        const QString target = popDir.filePath(QStringLiteral("mail/bob/new/1.quillmoor"));
        QVERIFY(QFile::copy(eml, target));
        // 0x6666 sets read and write for owner, user, group and others in Qt's permission flags.
        QFile::setPermissions(target, QFileDevice::Permissions(0x6666));

        TclMailMessageList messages;
        TclMailAccounts account;
        account.POP3Server = QStringLiteral("127.0.0.1");
        account.POP3Port = pop3d.Port();
        account.POP3User = QStringLiteral("bob");
        account.POP3Password = QStringLiteral("pw");
        TclPOP3 pop3;
        TclSMTP smtp;
        // ReceiveMessages fetches over POP3 into messages; smtp is only passed because the
        // constructor takes one.
        TMailTransfer transfer(messages, account, pop3, smtp);
        transfer.ReceiveMessages();
        QCOMPARE(messages.Count(), 1);

        QTemporaryDir bodies;
        TclMailMessage parser;
        // Each body that is saved to a stream is written to a file named after the body in the
        // bodies folder, so the picture and the attachment can be compared afterwards.
        parser.OnGetBodyStream = [&](const TclMessageBody&, const QString& name) -> std::unique_ptr<QIODevice> {
            return std::make_unique<QFile>(bodies.filePath(name));
        };
        parser.ParseLines(messages.Items(0)->MailMessage());
        QCOMPARE(parser.Subject(), rig.send.Subject);
        QCOMPARE(parser.From(), QStringLiteral("alice@example.org"));
        QCOMPARE(parser.To(), QStringList{QStringLiteral("bob@example.org")});
        QStringList seen;
        // Flattens the parsed tree depth-first: multipart bodies are entered, text bodies are
        // recorded with their lines and other bodies with their file name.
        std::function<void(const std::vector<TclMessageBody>&)> walk = [&](const std::vector<TclMessageBody>& list) {
            for (const TclMessageBody& b : list) {
                if (b.Kind == TclBodyKind::Multipart)
                    walk(b.Parts);
                else if (b.Kind == TclBodyKind::Text)
                    seen << b.ContentType + QLatin1Char('|') + b.Lines.join(QLatin1Char('\n'));
                else
                    seen << b.ContentType + QLatin1Char('|') + b.FileName;
            }
        };
        walk(parser.Bodies());
        // Four leaves are expected: plain text, HTML, the picture and the attachment.
        QCOMPARE(seen.size(), 4);
        QCOMPARE(seen[0], QStringLiteral("text/plain|Đoàn kết là sức mạnh."));
        QVERIFY2(seen[1].startsWith(QStringLiteral("text/html|")) && seen[1].contains(QStringLiteral("Hello <b>Bob</b>")),
                 qPrintable(seen[1]));
        QCOMPARE(seen[2], QStringLiteral("image/png|img1.png"));
        // The attached text file is not recorded as a text body but by its file name, with
        // text/plain as its type.
        QCOMPARE(seen[3], QStringLiteral("text/plain|naïve.txt"));
        QCOMPARE(readFile(bodies.filePath(QStringLiteral("img1.png"))), png);
        QCOMPARE(readFile(bodies.filePath(QStringLiteral("naïve.txt"))), QByteArray("attached\n"));
    }
};

// A test main without a GUI application; its event loop still serves the sockets and the QTRY
// polling.
QTEST_GUILESS_MAIN(TestComposerSend)
#include "test_composer_send.moc"
