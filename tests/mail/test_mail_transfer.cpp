// Receiving from Dovecot and sending through an aiosmtpd server, both started here.
#include "mail/MailTransfer.h"
#include "platform/Wait.h"
#include "tests/support/TestPeer.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <csignal>

namespace {
// Stands in for the progress display and records what the transfer reports to it: which mode it
// showed, the last maximum, how many steps went by, and whether the display is still up when the
// call returns. Through its back pointer to the transfer it can also ask the transfer to stop
// partway.
struct Progress : TMailTransferProgress {
    TMailTransfer* transfer = nullptr;
    // stopAfter stays -1 unless a test sets it, and steps only climbs from 0, so by default the
    // stop is never requested. maximum starts at -1 so that a test can tell whether a maximum was
    // ever reported.
    int steps = 0, maximum = -1, stopAfter = -1;
    bool shown = false;
    QString mode;
    void ShowRetrieve(int m) override { mode = QStringLiteral("retrieve"); shown = true; maximum = m; }
    void ShowSend(int m) override { mode = QStringLiteral("send"); shown = true; maximum = m; }
    void SetMaximum(int m) override { maximum = m; }
    void StepIt() override {
        // The stop is requested on the step that brings the count to stopAfter. With stopAfter =
        // 2, the second handled message sets StopRequested, and the transfer ends after two.
        if (++steps == stopAfter)
            transfer->StopRequested = true;
    }
    void HideProgress() override { shown = false; }
};

// The body holds lines that start with one dot and with two dots. POP3 and SMTP add an extra dot
// to such lines on the wire, so these lines show whether the client takes that dot off again and
// leaves the text as written.
QByteArray message(int n, const QByteArray& extra = {}) {
    return "From: Sender <sender@example.org>\nTo: alice@example.org\nSubject: message " + QByteArray::number(n) +
           "\n" + extra + "\nline one\n.dot line\n..two dots\n";
}
} // namespace

// All test functions share one Dovecot POP3 server and one SMTP server, started once in
// initTestCase. The mailbox is emptied before each function, but the delivered counter keeps
// running, so message numbers and subjects keep growing across the whole run.
class TestMailTransfer : public QObject {
    Q_OBJECT
    QTemporaryDir popDir, smtpDir, storeDir;
    TestPeer pop3d, smtpd;
    int delivered = 0;

    // This is the Maildir of user alice under the POP3 server's directory. New mail is written
    // into new, and the server can move it to cur, so both folders are counted.
    QString maildir() const { return popDir.filePath(QStringLiteral("mail/alice")); }
    int onServer() const {
        return int(QDir(maildir() + QStringLiteral("/new")).entryList(QDir::Files).size() +
                   QDir(maildir() + QStringLiteral("/cur")).entryList(QDir::Files).size());
    }
    // File names come from the shared counter, so they never clash across tests. The subject
    // number equals the file number: with delivered at 7, deliver(2) writes 8.test and 9.test with
    // subjects "message 8" and "message 9".
    void deliver(int count) {
        for (int i = 0; i < count; ++i) {
            const QString path = maildir() + QStringLiteral("/new/%1.test").arg(++delivered);
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(message(delivered));
            f.close();
            f.setPermissions(QFileDevice::Permissions(0x6666));
        }
    }
    // Called from init before every test function, so each one starts with an empty mailbox. Files
    // are removed directly under the server's Maildir, not through POP3.
    void clearServer() {
        for (const char* sub : {"/new", "/cur"})
            for (const QString& name : QDir(maildir() + QLatin1String(sub)).entryList(QDir::Files))
                QFile::remove(maildir() + QLatin1String(sub) + QLatin1Char('/') + name);
    }
    // The ports are read from the running peers on each call. This needs initTestCase to have
    // started them, and a restarted pop3d is picked up by any later call.
    TclMailAccounts account() const {
        TclMailAccounts a;
        a.POP3Server = a.SMTPServer = QStringLiteral("127.0.0.1");
        a.POP3User = a.SMTPUser = QStringLiteral("alice");
        a.POP3Password = a.SMTPPassword = QStringLiteral("secret");
        a.POP3Port = pop3d.Port();
        a.SMTPPort = smtpd.Port();
        return a;
    }

    // Owns one complete transfer setup. The transfer member is declared last so that the list,
    // accounts and both protocol objects it is built from already exist when it is built. The
    // tests change rig.accounts after construction and expect the next transfer call to follow the
    // new settings.
    struct Rig {
        TclMailMessageList messages;
        TclMailAccounts accounts;
        TclPOP3 pop3;
        TclSMTP smtp;
        Progress progress;
        TMailTransfer transfer{messages, accounts, pop3, smtp};
        // accounts is filled from the given settings before the body wires the transfer and the
        // progress object to each other. Progress::StepIt needs that back pointer to request a
        // stop.
        explicit Rig(const TclMailAccounts& a) : accounts(a) {
            transfer.Progress = &progress;
            progress.transfer = &transfer;
        }
    };

    // Kept separate so that storeWrittenBeforeQuit can start a fresh server after stopping this
    // one. That fresh server may listen on another port, which account() reads again.
    void startPop3d() {
        QVERIFY2(pop3d.Start(TestPeer::Script(QStringLiteral("pop3d.sh")),
                             {popDir.path(), QStringLiteral("alice"), QStringLiteral("secret")}),
                 qPrintable(pop3d.Error()));
    }

private slots:
    void initTestCase() {
        startPop3d();
        QVERIFY2(smtpd.Start(TestPeer::Script(QStringLiteral("smtpd.py")),
                             {smtpDir.path(), QStringLiteral("alice"), QStringLiteral("secret")}),
                 qPrintable(smtpd.Error()));
    }
    void init() { clearServer(); }

    // Checks what the store and the server hold after receiving twice with LeaveMessage set, and
    // then once with it cleared.
    void receiveTwiceLeavingCopies() {
        deliver(3);
        Rig rig(account());
        rig.accounts.LeaveMessage = true;
        rig.transfer.ReceiveMessages();
        QCOMPARE(rig.messages.Count(), 3);
        QCOMPARE(rig.progress.maximum, 3);
        QVERIFY(!rig.progress.shown);
        QVERIFY(!rig.pop3.Active());
        QCOMPARE(rig.pop3.Security, QString()); // nothing offered: in clear, as configured
        const TclMailMessageItem* first = rig.messages.Items(0);
        QCOMPARE(first->Status(), msInbox);
        QVERIFY(!first->UID().isEmpty());
        // The first stored record is the first of the three just delivered. If delivered is 3
        // after deliver(3), that record is message 1, which is 3 - 2.
        QCOMPARE(first->ParsedHeader().Subject, QStringLiteral("message %1").arg(delivered - 2));
        QVERIFY(first->MailMessage().contains(".dot line"));
        QVERIFY(first->MailMessage().contains("..two dots"));

        // The three UIDs are already in the store, so this second receive adds nothing.
        // LeaveMessage is still set, so the server keeps all three.
        rig.transfer.ReceiveMessages();
        QCOMPARE(rig.messages.Count(), 3);
        QCOMPARE(onServer(), 3);

        // Without copies: everything on the server goes, stored ones included.
        deliver(1);
        rig.accounts.LeaveMessage = false;
        int saves = 0;
        rig.transfer.SaveStore = [&] { ++saves; };
        // Only the one new message is fetched, making four. The store is saved once, and the
        // server is left empty, including the three messages received earlier.
        rig.transfer.ReceiveMessages();
        QCOMPARE(rig.messages.Count(), 4);
        QCOMPARE(saves, 1);
        QCOMPARE(onServer(), 0);
    }

    // The stop comes in through Progress::StepIt on the second step. The receive still closes the
    // session properly, so the server ends up with 5 - 2 = 3 messages.
    void stopAfterTwoOfFive() {
        deliver(5);
        Rig rig(account());
        rig.progress.stopAfter = 2;
        rig.transfer.ReceiveMessages();
        QCOMPARE(rig.messages.Count(), 2);
        QVERIFY(!rig.pop3.Active());
        QCOMPARE(onServer(), 3); // the two handled were deleted, the QUIT went through
    }

    // With POP3SPA set, the log-on uses the APOP challenge in place of a plain password.
    void apopLogin() {
        deliver(1);
        Rig rig(account());
        rig.accounts.POP3SPA = true;
        rig.accounts.LeaveMessage = true;
        rig.transfer.ReceiveMessages();
        QCOMPARE(rig.messages.Count(), 1);
    }

    // A port of 0 means the row keeps the server's own port. FreePort gives a port that nothing
    // listens on, which produces the connection error.
    void loginAndConnectionErrors_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("spa");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong password") << "nope" << false << 0 << "Your user name or password was rejected";
        QTest::newRow("wrong APOP password") << "nope" << true << 0 << "Your user name or password was rejected";
        QTest::newRow("nobody listening") << "secret" << false << TestPeer::FreePort() << "Cannot connect to 127.0.0.1";
    }
    void loginAndConnectionErrors() {
        QFETCH(QString, password);
        QFETCH(bool, spa);
        QFETCH(int, port);
        QFETCH(QString, message);
        deliver(1);
        Rig rig(account());
        rig.accounts.POP3Password = password;
        rig.accounts.POP3SPA = spa;
        // Only the row without a server replaces the configured port.
        if (port)
            rig.accounts.POP3Port = port;
        try {
            rig.transfer.ReceiveMessages();
            QFAIL("no error");
        } catch (const EclMailError& e) {
            QVERIFY2(e.Message.startsWith(message), qPrintable(e.Message));
        }
        // After each failure the connection is closed, the progress display is hidden, and no
        // message is stored.
        QVERIFY(!rig.pop3.Active());
        QVERIFY(!rig.progress.shown);
        QCOMPARE(rig.messages.Count(), 0);
    }

    // SaveStore runs after the messages are received and before QUIT. Stopping the server inside
    // it makes the QUIT fail, so ReceiveMessages throws. POP3 only deletes messages when QUIT
    // succeeds, so the server keeps both, and the file already written holds both.
    void storeWrittenBeforeQuit() {
        // The server dies right after the store is written: nothing received is lost, and
        // the server, never told QUIT, keeps its messages.
        deliver(2);
        Rig rig(account());
        const QString file = storeDir.filePath(QStringLiteral("messages.dat"));
        rig.transfer.SaveStore = [&] {
            rig.messages.SaveToFile(file);
            pop3d.Stop();
        };
        QVERIFY_THROWS_EXCEPTION(EclMailError, rig.transfer.ReceiveMessages());
        TclMailMessageList back;
        back.LoadFromFile(file);
        QCOMPARE(back.Count(), 2);
        QCOMPARE(onServer(), 2);
        // Later tests call account() again and pick up the new server's port.
        startPop3d(); // a fresh server for what follows
    }

    // The save error reaches the caller as the same EInOutError, not wrapped in a mail error. The
    // server still holds both messages, so no QUIT that deletes them was sent after the failed
    // save.
    void failedSaveKeepsServerCopies() {
        deliver(2);
        Rig rig(account());
        rig.transfer.SaveStore = [] { throw EInOutError(QStringLiteral("disk full")); };
        try {
            rig.transfer.ReceiveMessages();
            QFAIL("no error");
        } catch (const EInOutError& e) {
            QCOMPARE(e.Message, QStringLiteral("disk full"));
        }
        QVERIFY(!rig.pop3.Active());
        QCOMPARE(onServer(), 2);
    }

    // stored is how many messages reach the store before the error. In every row the one received
    // message has UID id1. committed is the line the scripted server logs when QUIT arrives,
    // followed by the message numbers it deleted.
    void scriptedServerFaults_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("committed"); // what QUIT deleted, "" when there was no QUIT
        QTest::newRow("UID list shorter than the count") << "short-uidl" << 1 << "The server gave no unique id for message 2" << "QUIT 1";
        QTest::newRow("no UIDL") << "no-uidl" << 0 << "The server cannot list unique message ids (UIDL): UIDL not supported here" << "QUIT";
        QTest::newRow("reply cut short") << "cut" << 1 << "The server closed the connection" << "";
        QTest::newRow("body that never ends") << "endless" << 1
                                              << "Message 2 is larger than 4 MB and was not received; it stays on the server" << "";
        QTest::newRow("line that never ends") << "long-line" << 1 << "The server sent a line longer than 1048576 bytes" << "";
    }
    // Each row starts its own scripted POP3 server with a fault mode and a log path.
    void scriptedServerFaults() {
        QFETCH(QString, mode);
        QFETCH(int, stored);
        QFETCH(QString, message);
        QFETCH(QString, committed);
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("quit.log"));
        TestPeer peer;
        QVERIFY2(peer.Start(TestPeer::Script(QStringLiteral("pop3script.py")), {mode, log}), qPrintable(peer.Error()));
        TclMailAccounts a = account();
        a.POP3Port = peer.Port();
        Rig rig(a);
        // 4 << 20 is 4194304 bytes, the "4 MB" limit named in the endless-body row.
        rig.pop3.MaxMessageSize = 4 << 20;
        int saves = 0;
        rig.transfer.SaveStore = [&] { ++saves; };
        try {
            rig.transfer.ReceiveMessages();
            QFAIL("no error");
        } catch (const EclMailError& e) {
            QVERIFY2(e.Message.startsWith(message), qPrintable(e.Message));
        }
        QCOMPARE(rig.messages.Count(), stored);
        if (stored) {
            QCOMPARE(rig.messages.Items(0)->UID(), QStringLiteral("id1"));
            QCOMPARE(rig.messages.Items(0)->MailMessage(), (QList<QByteArray>{"Subject: one", "", "first"}));
        }
        // The save happens once even in the rows with no QUIT, so whatever was received before the
        // failure is kept.
        QCOMPARE(saves, 1); // what was received is written even when the receive fails
        QVERIFY(!rig.pop3.Active());
        QFile quit(log);
        // A server that never received QUIT writes no log, so the open fails and the expected
        // value is the empty string.
        const QByteArray quits = quit.open(QIODevice::ReadOnly) ? quit.readAll().trimmed() : QByteArray();
        QCOMPARE(QString::fromLatin1(quits), committed);
    }

    // The oversized message is written between two normal ones, so the messages on either side of
    // it must still arrive.
    void tooLargeMessageStaysOnTheServer() {
        // Dovecot announces the sizes: the large message is skipped, the others arrive.
        deliver(1);
        const QString big = maildir() + QStringLiteral("/new/big.test");
        QFile f(big);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("From: big@example.org\nSubject: big\n\n");
        // 30000 lines of 71 bytes make 2130000 bytes, well above the 1048576-byte limit set below.
        for (int i = 0; i < 30000; ++i)
            f.write(QByteArray(70, 'b') + '\n');
        f.close();
        f.setPermissions(QFileDevice::Permissions(0x6666));
        deliver(1);
        Rig rig(account());
        // 1 << 20 is 1048576 bytes, the "1 MB" in the expected message.
        rig.pop3.MaxMessageSize = 1 << 20;
        try {
            rig.transfer.ReceiveMessages();
            QFAIL("no error");
        } catch (const EclMailError& e) {
            QVERIFY2(e.Message.contains(QLatin1String("larger than 1 MB")) && e.Message.contains(QLatin1String("stays on the server")),
                     qPrintable(e.Message));
        }
        // Both small messages are stored and deleted. Only the large one stays on the server, even
        // though the receive still reports an error.
        QCOMPARE(rig.messages.Count(), 2);
        QCOMPARE(onServer(), 1);
    }

    // What QUIT commits, logged by the scripted server; the store's UIDs and subjects.
    void uidsNeverCostAMessage_data() {
        QTest::addColumn<QString>("mode");
        // An empty value means the store starts with no records.
        QTest::addColumn<QString>("storedBefore"); // UID of a record already in the store
        QTest::addColumn<QString>("committed");
        QTest::addColumn<QStringList>("stored"); // "uid subject" of every record afterwards
        // Both messages carry the id "same". With nothing stored, both are fetched and both are
        // deleted.
        QTest::newRow("duplicate ids") << "dup-uidl" << "" << "QUIT 1 2"
                                       << QStringList{QStringLiteral("same one"), QStringLiteral("same two")};
        // The stored "same" record is kept as it is. Message 2 is fetched and deleted, while
        // message 1 is not deleted and stays on the server.
        QTest::newRow("duplicate ids, one stored before") << "dup-uidl" << "same" << "QUIT 2"
                                                          << QStringList{QStringLiteral("same old"), QStringLiteral("same two")};
        QTest::newRow("reversed listing") << "reversed-uidl" << "" << "QUIT 1 2"
                                          << QStringList{QStringLiteral("id1 one"), QStringLiteral("id2 two")};
        // The UIDs are listed in reverse order of the message numbers. Only message 1 (id1) is
        // fetched, and it is added after the stored id2 record. QUIT still deletes both, because
        // id2 is already in the store.
        QTest::newRow("reversed listing, second stored before") << "reversed-uidl" << "id2" << "QUIT 1 2"
                                                                << QStringList{QStringLiteral("id2 old"), QStringLiteral("id1 one")};
    }
    void uidsNeverCostAMessage() {
        QFETCH(QString, mode);
        QFETCH(QString, storedBefore);
        QFETCH(QString, committed);
        QFETCH(QStringList, stored);
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("quit.log"));
        TestPeer peer;
        QVERIFY2(peer.Start(TestPeer::Script(QStringLiteral("pop3script.py")), {mode, log}), qPrintable(peer.Error()));
        TclMailAccounts a = account();
        a.POP3Port = peer.Port();
        Rig rig(a);
        // The old record's body differs from anything the server sends. Its subject "old" in the
        // results shows it was not overwritten.
        if (!storedBefore.isEmpty()) {
            TclMailMessageItem* old = rig.messages.Add();
            old->SetUID(storedBefore);
            old->SetMailMessage({"Subject: old", "", "kept"});
        }
        rig.transfer.ReceiveMessages();
        QFile quit(log);
        QVERIFY(quit.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromLatin1(quit.readAll().trimmed()), committed);
        QStringList got;
        for (int i = 0; i < rig.messages.Count(); ++i)
            got << rig.messages.Items(i)->UID() + QLatin1Char(' ') + rig.messages.Items(i)->ParsedHeader().Subject;
        QCOMPARE(got, stored);
    }

    // The pop3d.sh option dupuid makes Dovecot report one id for all three messages. The mailbox
    // lives in its own directory, not the shared server's.
    void dovecotDuplicateIds() {
        // A real server configured to give every message the same id.
        QTemporaryDir dir(QStringLiteral("/tmp/mail-dupuid-XXXXXX"));
        TestPeer peer;
        QVERIFY2(peer.Start(TestPeer::Script(QStringLiteral("pop3d.sh")),
                            {dir.path(), QStringLiteral("alice"), QStringLiteral("secret"), QStringLiteral("dupuid")}),
                 qPrintable(peer.Error()));
        const QString box = dir.filePath(QStringLiteral("mail/alice"));
        for (int n = 1; n <= 3; ++n) {
            QFile f(box + QStringLiteral("/new/%1.test").arg(n));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Subjects 101 to 103 cannot clash with those from deliver().
            f.write(message(100 + n));
            f.close();
            f.setPermissions(QFileDevice::Permissions(0x6666));
        }
        TclMailAccounts a = account();
        a.POP3Port = peer.Port();
        Rig rig(a);
        rig.accounts.LeaveMessage = true;
        rig.transfer.ReceiveMessages();
        QCOMPARE(rig.messages.Count(), 3);
        QCOMPARE(rig.messages.Items(0)->UID(), rig.messages.Items(2)->UID());
        // All three records share the id the server reports, so nothing is fetched again.
        rig.transfer.ReceiveMessages(); // nothing new: nothing fetched twice
        QCOMPARE(rig.messages.Count(), 3);
        rig.accounts.LeaveMessage = false; // all stored before, under an ambiguous id: all kept
        rig.transfer.ReceiveMessages();
        // Even with LeaveMessage cleared, nothing is deleted. One stored id cannot tell which of
        // the three server messages it stands for, and the mailbox count below confirms that all
        // three stay.
        QCOMPARE(rig.messages.Count(), 3);
        const auto onBox = [&] {
            return QDir(box + QStringLiteral("/new")).entryList(QDir::Files).size() +
                   QDir(box + QStringLiteral("/cur")).entryList(QDir::Files).size();
        };
        QCOMPARE(onBox(), 3);
        QStringList subjects;
        for (int i = 0; i < 3; ++i)
            subjects << rig.messages.Items(i)->ParsedHeader().Subject;
        // The store order is not checked, only that each message arrived exactly once.
        subjects.sort();
        QCOMPARE(subjects, (QStringList{QStringLiteral("message 101"), QStringLiteral("message 102"), QStringLiteral("message 103")}));
    }

    // The server speaks TLS from the first byte. The cert.pem file read below comes from the
    // peer's directory, so it has to be created by the script the peer runs.
    void receiveOverSsl() {
        QTemporaryDir dir;
        TestPeer peer;
        QVERIFY2(peer.Start(TestPeer::Script(QStringLiteral("pop3d.sh")),
                            {dir.path(), QStringLiteral("alice"), QStringLiteral("secret"), QStringLiteral("ssl")}),
                 qPrintable(peer.Error()));
        QFile mail(dir.filePath(QStringLiteral("mail/alice/new/1.test")));
        QVERIFY(mail.open(QIODevice::WriteOnly));
        mail.write(message(1));
        mail.close();
        mail.setPermissions(QFileDevice::Permissions(0x6666));
        TclMailAccounts a = account();
        a.POP3Port = peer.Port();
        a.POP3UseSSL = true;
        Rig rig(a);
        // A certificate nobody vouches for is refused...
        try {
            rig.transfer.ReceiveMessages();
            QFAIL("no error");
        } catch (const EclMailError& e) {
            QVERIFY2(e.Message.startsWith(QLatin1String("Cannot open a secured connection")), qPrintable(e.Message));
        }
        QCOMPARE(rig.messages.Count(), 0);
        // ...and accepted once trusted.
        rig.pop3.CaCertificates = QSslCertificate::fromPath(dir.filePath(QStringLiteral("cert.pem")));
        QCOMPARE(rig.pop3.CaCertificates.size(), 1);
        rig.transfer.ReceiveMessages();
        QCOMPARE(rig.messages.Count(), 1);
    }

    // The server starts in clear and offers STLS. The client must upgrade or give up, and must
    // never send credentials in clear.
    void receiveOverStls() {
        QTemporaryDir dir(QStringLiteral("/tmp/mail-stls-XXXXXX"));
        TestPeer peer;
        QVERIFY2(peer.Start(TestPeer::Script(QStringLiteral("pop3d.sh")),
                            {dir.path(), QStringLiteral("alice"), QStringLiteral("secret"), QStringLiteral("stls")}),
                 qPrintable(peer.Error()));
        QFile mail(dir.filePath(QStringLiteral("mail/alice/new/1.test")));
        QVERIFY(mail.open(QIODevice::WriteOnly));
        mail.write(message(1));
        mail.close();
        mail.setPermissions(QFileDevice::Permissions(0x6666));
        TclMailAccounts a = account();
        a.POP3Port = peer.Port();
        Rig rig(a);
        // Offered encryption that cannot be had: no log-on at all, in clear or otherwise.
        try {
            rig.transfer.ReceiveMessages();
            QFAIL("no error");
        } catch (const EclMailError& e) {
            QVERIFY2(e.Message.startsWith(QLatin1String("Cannot secure the connection")), qPrintable(e.Message));
        }
        QFile log(dir.filePath(QStringLiteral("dovecot.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The Dovecot log must not show a log-on for alice, so the failed upgrade did not fall
        // back to logging on in clear.
        QVERIFY2(!log.readAll().contains("Login: user=<alice>"), "logged on without encryption");
        rig.pop3.CaCertificates = QSslCertificate::fromPath(dir.filePath(QStringLiteral("cert.pem")));
        rig.transfer.ReceiveMessages();
        QCOMPARE(rig.messages.Count(), 1);
        // Security records which upgrade was used. receiveTwiceLeavingCopies expects it to be
        // empty when the server offers none.
        QCOMPARE(rig.pop3.Security, QStringLiteral("STLS"));
    }

    // The SMTP server requires STARTTLS before AUTH. A failed send leaves the record in the
    // outbox, and a successful one marks it as sent.
    void sendOverStartTls() {
        QTemporaryDir dir;
        TestPeer peer;
        QVERIFY2(peer.Start(TestPeer::Script(QStringLiteral("smtpd.py")),
                            {dir.path(), QStringLiteral("alice"), QStringLiteral("secret"), QStringLiteral("starttls")}),
                 qPrintable(peer.Error()));
        TclMailAccounts a = account();
        a.SMTPPort = peer.Port();
        Rig rig(a);
        TclMailMessageItem* record = rig.messages.Add();
        record->SetMailMessage({"From: alice@example.org", "To: bob@example.org", "Subject: tls", "", "text"});
        try {
            rig.transfer.SendMessage(record);
            QFAIL("no error");
        } catch (const EclMailError& e) {
            QVERIFY2(e.Message.startsWith(QLatin1String("Cannot secure the connection")), qPrintable(e.Message));
        }
        QCOMPARE(record->Status(), msOutbox);
        rig.smtp.CaCertificates = QSslCertificate::fromPath(dir.filePath(QStringLiteral("cert.pem")));
        rig.transfer.SendMessage(record); // AUTH goes through: the server takes it only over TLS
        QCOMPARE(record->Status(), msSent);
        QCOMPARE(rig.smtp.Security, QStringLiteral("STARTTLS"));
        // The peer writes each accepted message as an .eml file in its directory.
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.eml")}).size(), 1);
    }

    // The server writes the envelope of each message to a .env file and its text to an .eml file
    // with the same name.
    void sendWithBcc() {
        Rig rig(account());
        TclMailMessageItem* record = rig.messages.Add();
        record->SetMailMessage({"From: Alice <alice@example.org>", "To: Bob <bob@example.org>",
                                "Cc: carol@example.org", "Bcc: dave@example.org,", "  erin@example.org",
                                "Subject: hello", "", ".starts with a dot", "bye"});
        rig.transfer.SendMessage(record);
        QCOMPARE(record->Status(), msSent);
        QCOMPARE(rig.progress.mode, QStringLiteral("send"));
        QVERIFY(!rig.smtp.Active());
        const QStringList files = QDir(smtpDir.path()).entryList({QStringLiteral("*.eml")});
        QCOMPARE(files.size(), 1);
        const QString base = smtpDir.filePath(files[0].chopped(4));
        QFile env(base + QStringLiteral(".env")), eml(base + QStringLiteral(".eml"));
        QVERIFY(env.open(QIODevice::ReadOnly) && eml.open(QIODevice::ReadOnly));
        // The envelope lists the sender first and then every To, Cc and Bcc address, each once.
        QCOMPARE(env.readAll(), QByteArray("alice@example.org\nbob@example.org\ncarol@example.org\n"
                                           "dave@example.org\nerin@example.org\n"));
        const QByteArray text = eml.readAll();
        // Neither the Bcc header nor its addresses may appear in the text that was sent.
        QVERIFY2(!text.contains("erin") && !text.toLower().contains("bcc"), text.constData());
        // The body goes out with CRLF line ends, and the leading dot is back to a single dot once
        // the server has taken off the stuffing.
        QVERIFY(text.contains("\r\n.starts with a dot\r\nbye\r\n"));
        // Later tests expect no .eml files in smtpDir, so the files from this test are removed.
        QFile::remove(env.fileName());
        QFile::remove(eml.fileName());
    }

    // The three addresses carry a CR LF, a bare LF, and an embedded NUL. The length 17 keeps the
    // NUL in the third one, after the 15 characters of the address and before the final x.
    void injectedAddressesAreRefused() {
        const QStringList bad = {QStringLiteral("bob@example.org>\r\nRCPT TO:<evil@example.org"),
                                 QStringLiteral("bob@example.org\nDATA"), QString::fromUtf8("bob@example.org\0x", 17)};
        // The SMTP object is driven directly, without the transfer. Each address is tried first as
        // a recipient and then as the sender.
        for (const QString& address : bad) {
            Rig rig(account());
            rig.smtp.Server = QStringLiteral("127.0.0.1");
            rig.smtp.Port = smtpd.Port();
            rig.smtp.Open();
            rig.smtp.MailFrom = QStringLiteral("alice@example.org");
            rig.smtp.Recipients = {QStringLiteral("carol@example.org"), address};
            rig.smtp.MailData = {"Subject: x", "", "y"};
            try {
                rig.smtp.Send();
                QFAIL("sent");
            } catch (const EclMailError& e) {
                QVERIFY2(e.Message.contains(QLatin1String("line break or a NUL")), qPrintable(e.Message));
            }
            rig.smtp.MailFrom = address;
            rig.smtp.Recipients = {QStringLiteral("carol@example.org")};
            QVERIFY_THROWS_EXCEPTION(EclMailError, rig.smtp.Send());
            rig.smtp.Close();
        }
        // No attempt got as far as a message being accepted.
        QCOMPARE(QDir(smtpDir.path()).entryList({QStringLiteral("*.eml")}).size(), 0);
    }

    // Covers three refusals: sending is turned off, the message has no recipient, and the server
    // rejects the password. Each leaves the record in the outbox.
    void sendRefusals() {
        Rig rig(account());
        TclMailMessageItem* record = rig.messages.Add();
        record->SetMailMessage({"From: alice@example.org", "Subject: nobody", "", "text"});

        rig.accounts.SendImmediately = false;
        rig.transfer.SendMessage(record);
        QCOMPARE(record->Status(), msOutbox);
        // mode stays empty because neither ShowSend nor ShowRetrieve was called.
        QVERIFY(!rig.progress.shown && rig.progress.mode.isEmpty()); // no connection at all

        rig.accounts.SendImmediately = true;
        // The message has no To header, so there is no recipient and the send throws. Afterwards
        // no connection is left open.
        QVERIFY_THROWS_EXCEPTION(EclMailError, rig.transfer.SendMessage(record));
        QCOMPARE(record->Status(), msOutbox);
        QVERIFY(!rig.smtp.Active());

        record->SetMailMessage({"From: alice@example.org", "To: bob@example.org", "", "text"});
        rig.accounts.SMTPPassword = QStringLiteral("wrong");
        try {
            rig.transfer.SendMessage(record);
            QFAIL("no error");
        } catch (const EclMailError& e) {
            // 535 is the SMTP reply code for a rejected log-on, and the expected message includes
            // it.
            QVERIFY2(e.Message.startsWith(QLatin1String("Your user name or password was rejected: 535")), qPrintable(e.Message));
        }
        QCOMPARE(record->Status(), msOutbox);
        QCOMPARE(QDir(smtpDir.path()).entryList({QStringLiteral("*.eml")}).size(), 0);
    }

    // Runs last: a server that accepts and never greets; the log-on ends when the program
    // does, at once, not after the time-out.
    void quitDuringLogonEnds() {
        // The server accepts the connection but never reads or answers, so the client waits for a
        // greeting that never comes.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        TclMailAccounts a = account();
        a.POP3Port = silent.serverPort();
        Rig rig(a);
        // 600000 ms is ten minutes, far longer than the test could wait, so only the program
        // ending can end the wait.
        rig.pop3.TimeOutMs = 600000;
        // The single-shot timer can only fire if ReceiveMessages runs the event loop while it
        // waits for the greeting. Then exit(0) makes that wait end with an error.
        QTimer::singleShot(300, [] { QCoreApplication::exit(0); });
        try {
            rig.transfer.ReceiveMessages();
            QFAIL("no error");
        } catch (const EclMailError& e) {
            QVERIFY2(e.Message.contains(QLatin1String("the program is ending")), qPrintable(e.Message));
        }
        // Once the program has started ending, that state stays set, which is why this test has to
        // run last.
        QVERIFY(TWait::ProgramEnding());
        QVERIFY(!rig.pop3.Active());
        QCOMPARE(rig.messages.Count(), 0);
    }
};

// Runs the tests under a QCoreApplication, with no GUI. That is the application
// quitDuringLogonEnds asks to exit.
QTEST_GUILESS_MAIN(TestMailTransfer)
#include "test_mail_transfer.moc"
