// The mail window around the composer's sending: the trace beside the program and
// closing refused while a send runs.
#include "mail/ComposerSend.h"
#include "mail/main.h"
#include "tests/support/TestPeer.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class TestComposerSendWindow : public QObject {
    Q_OBJECT
    QTemporaryDir temp;

private slots:
    void initTestCase() { qputenv("TMPDIR", QFile::encodeName(temp.path())); }

    void closingRefusedWhileSending() {
        TestPeer hold; // takes DATA, then stops reading: the send runs until cancelled
        QVERIFY2(hold.Start(TestPeer::Script(QStringLiteral("smtpd.py")),
                            {temp.filePath(QStringLiteral("smtp")), QStringLiteral("alice"), QStringLiteral("secret"),
                             QStringLiteral("hold")}),
                 qPrintable(hold.Error()));
        const QString exeDir = temp.filePath(QStringLiteral("exe"));
        QDir().mkpath(exeDir);
        QFile old(exeDir + QStringLiteral("/Quillmoor.log"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("a trace of an earlier run");
        old.close();

        TMainForm w(exeDir);
        w.show();
        QVERIFY(!QFile::exists(exeDir + QStringLiteral("/Quillmoor.log"))); // a new run, a new trace
        w.Accounts.EMail = QStringLiteral("alice@example.org");
        w.Accounts.SMTPServer = QStringLiteral("127.0.0.1");
        w.Accounts.SMTPPort = hold.Port();
        w.Accounts.SMTPUser = QStringLiteral("alice");
        w.Accounts.SMTPPassword = QStringLiteral("secret");
        TComposerSend& send = *w.ComposerSend;
        send.BuildFolder = temp.filePath(QStringLiteral("build"));
        send.To = QStringLiteral("bob@example.org");
        send.PlainText = QString(400000, QLatin1Char('x')); // more than the socket buffers take

        QString warning;
        bool closed = true;
        connect(&send, &TComposerSend::ProgressChanged, this, [&](int percent) {
            if (percent == 0 || !warning.isEmpty())
                return;
            // The warning box is modal: read and dismiss it from inside its own loop.
            QTimer::singleShot(0, this, [&] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    warning = box->text();
                    box->accept();
                }
            });
            closed = w.close();
            send.Cancel();
        });
        QVERIFY(!send.Send());
        QCOMPARE(warning, QStringLiteral("Mail sending is in progress"));
        QVERIFY(!closed);
        QVERIFY(w.isVisible());
        QVERIFY(w.close()); // nothing runs any more
        const QByteArray trace = [&] {
            QFile f(exeDir + QStringLiteral("/Quillmoor.log"));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QVERIFY(trace.contains("\r\n---> DATA\r\n<--- 354"));
        QVERIFY(!trace.contains("secret"));
    }
};

QTEST_MAIN(TestComposerSendWindow)
#include "test_composer_send_window.moc"
