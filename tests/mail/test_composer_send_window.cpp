// The mail window around the composer's sending: Send and Cancel on the composer page,
// Enter in the subject, the trace beside the program, closing refused while a send runs.
#include "components/richedit/RichViewEdit.h"
#include "mail/Composer.h"
#include "mail/ComposerSend.h"
#include "mail/main.h"
#include "tests/support/PythonMime.h"
#include "tests/support/TestPeer.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {
// Returns whichever widget holds the keyboard focus, so a test can type into the widget a real
// click actually focused.
QWidget* focus() { return QApplication::focusWidget(); }
// An unreadable or missing file yields an empty array, so the later MIME checks fail on content
// rather than here.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// All test functions share one temporary directory, and each works in its own subfolder ("page",
// "cancel", "exe", "build") so windows and inboxes stay apart; the directory and everything under
// it go away when the test object is destroyed.
class TestComposerSendWindow : public QObject {
    Q_OBJECT
    QTemporaryDir temp;

    // Builds a main window rooted in temp/name, points the account at a loopback SMTP server on
    // the given port with user alice, places the build folder beside it, then shows and activates
    // the window. An inactive window only warns, because a wrong focus shows up later in type().
    // The last step clicks tab index 3, which the tests then use as the composer page.
    std::unique_ptr<TMainForm> openComposer(const QString& name, int port) {
        const QString exeDir = temp.filePath(name);
        QDir().mkpath(exeDir);
        auto w = std::make_unique<TMainForm>(exeDir);
        w->Accounts.EMail = QStringLiteral("alice@example.org");
        w->Accounts.SMTPServer = QStringLiteral("127.0.0.1");
        w->Accounts.SMTPPort = port;
        w->Accounts.SMTPUser = QStringLiteral("alice");
        w->Accounts.SMTPPassword = QStringLiteral("secret");
        w->ComposerSend->BuildFolder = temp.filePath(name + QStringLiteral("-build"));
        w->show();
        QApplication::setActiveWindow(w.get());
        if (!QTest::qWaitForWindowActive(w.get()))
            qWarning("window not active");
        // The tab is chosen with a mouse click on its rectangle, so the change goes through the
        // tab bar's own handling, as a user's would.
        const QRect tab = w->PageControl1->tabBar()->tabRect(3);
        QTest::mouseClick(w->PageControl1->tabBar(), Qt::LeftButton, {}, tab.center());
        return w;
    }
    // Clicks 10 pixels in from the left at half height, checks that the field took the focus, then
    // types into the focused widget, so the text goes where a click really puts it.
    void type(QWidget* field, const QString& text) {
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(10, field->height() / 2));
        QCOMPARE(focus(), field);
        QTest::keyClicks(focus(), text);
    }

private slots:
    void initTestCase() {
        // Temporary files the program makes under the system temp directory end up inside this
        // test's folder.
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        TComposer::EditorVisits = 1; // no help text in the body
    }

    // Starts smtpd.py with an inbox folder and the account's credentials, composes a body with an
    // inline picture, an attachment and a Bcc recipient, then sends with Enter in the subject; the
    // stored .eml is parsed in Python to check its MIME tree.
    void sendFromTheComposerPage() {
        TestPeer smtpd;
        QVERIFY2(smtpd.Start(TestPeer::Script(QStringLiteral("smtpd.py")),
                             {temp.filePath(QStringLiteral("inbox")), QStringLiteral("alice"), QStringLiteral("secret")}),
                 qPrintable(smtpd.Error()));
        auto w = openComposer(QStringLiteral("page"), smtpd.Port());
        TComposer* c = w->Composer;
        // The member pointers must be the widgets carrying these names.
        QCOMPARE(w->bbtnOK->objectName(), QStringLiteral("bbtnOK"));
        QCOMPARE(w->CancelBtn->objectName(), QStringLiteral("CancelBtn"));
        QVERIFY(w->bbtnOK->isEnabled());

        // An 8x8 red PNG to insert inline, and an attachment whose name holds "ä", which must come
        // back unchanged as the part's filename.
        QImage red(8, 8, QImage::Format_RGB32);
        red.fill(Qt::red);
        const QString picture = temp.filePath(QStringLiteral("red.png"));
        QVERIFY(red.save(picture));
        const QString attached = temp.filePath(QStringLiteral("Anhang ä.txt"));
        QFile a(attached);
        QVERIFY(a.open(QIODevice::WriteOnly));
        a.write("attached text\n");
        a.close();

        // A click at (20,10) in the body's viewport places the cursor and focuses the body before
        // typing.
        QTest::mouseClick(c->txtBody->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
        QTest::keyClicks(focus(), QStringLiteral("Hello from the page "));
        QVERIFY(c->InsertImageFile(picture));
        c->AttachFiles({attached});
        type(c->txtTo, QStringLiteral("bob@example.org"));
        type(c->txtBcc, QStringLiteral("hidden@example.org"));
        type(c->txtSubject, QStringLiteral("From the composer"));
        QTest::keyClick(focus(), Qt::Key_Return); // Enter in the subject sends

        // These checks run without waiting, so the send has already finished by the time the Enter
        // key click returns; only the server's file write is awaited with QTRY.
        QCOMPARE(w->StatusPanelText(1), QStringLiteral("Message Sent"));
        QVERIFY(w->bbtnOK->isEnabled());
        QVERIFY(!w->CancelBtn->isEnabled());
        QVERIFY(c->btnAttachFile->isEnabled());
        // The same title must appear as the HTML part's <title>.
        QCOMPARE(c->HtmlTitle, QStringLiteral("Quillmoor File"));
        const QString eml = temp.filePath(QStringLiteral("inbox/1.eml"));
        QTRY_VERIFY(QFile::exists(eml));
        // Expected tree: the root has two parts, [0] a related part holding [0] plain/html
        // alternatives and [1] the PNG, and [1] the attachment; a null Bcc means the header is not
        // in the sent message.
        const QJsonObject m = ParseMimeWithPython(readFile(eml));
        QCOMPARE(m[QStringLiteral("Subject")].toString(), QStringLiteral("From the composer"));
        QVERIFY(m[QStringLiteral("Bcc")].isNull());
        const QJsonArray top = m[QStringLiteral("root")].toObject()[QStringLiteral("parts")].toArray();
        QCOMPARE(top.size(), 2);
        QCOMPARE(top[1].toObject()[QStringLiteral("filename")].toString(), QStringLiteral("Anhang ä.txt"));
        const QJsonArray related = top[0].toObject()[QStringLiteral("parts")].toArray();
        QCOMPARE(related.size(), 2);
        const QJsonObject image = related[1].toObject();
        QCOMPARE(image[QStringLiteral("type")].toString(), QStringLiteral("image/png"));
        const QJsonArray texts = related[0].toObject()[QStringLiteral("parts")].toArray();
        const QString plain = texts[0].toObject()[QStringLiteral("text")].toString();
        QVERIFY(plain.contains(QStringLiteral("Hello from the page")));
        QVERIFY2(!plain.contains(QChar::ObjectReplacementCharacter), qPrintable(plain)); // the picture's place mark
        const QString html = texts[1].toObject()[QStringLiteral("text")].toString();
        QVERIFY(html.contains(QStringLiteral("Hello from the page")));
        // The HTML must point at the image part through a cid: address equal to that part's
        // Content-ID.
        QVERIFY(html.contains(QStringLiteral("cid:") + image[QStringLiteral("cid")].toString()));
        QVERIFY(html.contains(QStringLiteral("<title>Quillmoor File</title>")));
        // No Quillmoor.html may be left in the working directory.
        QVERIFY(!QFile::exists(QDir::currentPath() + QStringLiteral("/Quillmoor.html")));
    }

    // The server runs with "hold", so the send cannot finish by itself; an 8 MiB attachment leaves
    // data still unsent when the first nonzero progress is reported.
    void cancelFromTheComposerPage() {
        TestPeer hold;
        QVERIFY2(hold.Start(TestPeer::Script(QStringLiteral("smtpd.py")),
                            {temp.filePath(QStringLiteral("held")), QStringLiteral("alice"), QStringLiteral("secret"),
                             QStringLiteral("hold")}),
                 qPrintable(hold.Error()));
        auto w = openComposer(QStringLiteral("cancel"), hold.Port());
        w->ComposerSend->Timeout = 600000; // only Cancel ends this send within the test's time
        const QString big = temp.filePath(QStringLiteral("big.bin"));
        QFile f(big);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8 * 1024 * 1024, 'z'));
        f.close();
        w->Composer->AttachFiles({big});
        type(w->Composer->txtTo, QStringLiteral("bob@example.org"));
        bool clicked = false;
        // Runs during the send, because the click on bbtnOK below returns only when the send has
        // ended. Progress 0 is skipped, and the clicked flag keeps later reports from clicking
        // again; while sending, OK and attaching are disabled, while Cancel and the progress bar
        // are active.
        connect(w->ComposerSend, &TComposerSend::ProgressChanged, this, [&](int percent) {
            if (percent == 0 || clicked)
                return;
            clicked = true;
            QVERIFY(!w->bbtnOK->isEnabled());
            QVERIFY(w->CancelBtn->isEnabled());
            QVERIFY(!w->Composer->btnAttachFile->isEnabled());
            QVERIFY(w->Progress->isVisible());
            QTest::mouseClick(w->bbtnOK, Qt::LeftButton); // disabled: nothing happens
            QTest::mouseClick(w->CancelBtn, Qt::LeftButton);
        });
        QTest::mouseClick(w->bbtnOK, Qt::LeftButton);
        QVERIFY(clicked);
        // A cancelled send reports "Error: " followed by the client's cancellation message in
        // status panel 1.
        QCOMPARE(w->StatusPanelText(1), QStringLiteral("Error: ") + TclMailClient::CancelledMessage());
        QVERIFY(w->bbtnOK->isEnabled());
        QVERIFY(!w->CancelBtn->isEnabled());
        QVERIFY(w->Composer->btnAttachFile->isEnabled());
    }

    // Drives TComposerSend directly, without the composer page, tries to close the window in the
    // middle of the send, then cancels; it also checks the trace file written next to the program.
    void closingRefusedWhileSending() {
        TestPeer hold; // takes DATA, then stops reading: the send runs until cancelled
        QVERIFY2(hold.Start(TestPeer::Script(QStringLiteral("smtpd.py")),
                            {temp.filePath(QStringLiteral("smtp")), QStringLiteral("alice"), QStringLiteral("secret"),
                             QStringLiteral("hold")}),
                 qPrintable(hold.Error()));
        const QString exeDir = temp.filePath(QStringLiteral("exe"));
        QDir().mkpath(exeDir);
        // A stale trace is written first; creating the window must delete it.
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
        // Starts as true, so the later !closed check fails if the progress callback never ran.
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
            // close() returns false when the window refuses to close; Cancel then ends the hold,
            // so Send() below returns false.
            closed = w.close();
            send.Cancel();
        });
        QVERIFY(!send.Send());
        QCOMPARE(warning, QStringLiteral("Mail sending is in progress"));
        QVERIFY(!closed);
        QVERIFY(w.isVisible());
        // With no send running, the same close is accepted.
        QVERIFY(w.close()); // nothing runs any more
        const QByteArray trace = [&] {
            QFile f(exeDir + QStringLiteral("/Quillmoor.log"));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        // Trace lines are CRLF-separated, with "---> " for what was sent and "<--- " for the
        // reply: DATA must be followed by the 354 answer, and the password must not appear.
        QVERIFY(trace.contains("\r\n---> DATA\r\n<--- 354"));
        QVERIFY(!trace.contains("secret"));
    }
};

QTEST_MAIN(TestComposerSendWindow)
#include "test_composer_send_window.moc"
