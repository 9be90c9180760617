// The mail window over a store written by the test: captions, bold unread rows, delete,
// the reader's choice of body, inline images and attachment names, the account page.
#include "mail/main.h"
#include "mail/Progress.h"
#include "mail/PropertyStream.h"
#include "platform/IniFile.h"
#include "platform/Wait.h"
#include "tests/support/TestPeer.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QPushButton>
#include <QMessageBox>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <sys/stat.h>

namespace {
QList<QByteArray> lines(const QByteArray& text) { return text.split('\n'); }

QList<QByteArray> simple(int n) {
    return lines("From: Sender <s@example.org>\nSubject: note " + QByteArray::number(n) +
                 "\nDate: Tue, 01 Dec 2026 10:00:00 +0000\n\nbody");
}

const QByteArray related =
    "From: s@example.org\nTo: a@example.org, b@example.org\nSubject: pictures\n"
    "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"OUT\"\n\n"
    "--OUT\nContent-Type: multipart/related; boundary=\"REL\"\n\n"
    "--REL\nContent-Type: multipart/alternative; boundary=\"ALT\"\n\n"
    "--ALT\nContent-Type: text/plain\n\nplain version\n"
    "--ALT\nContent-Type: text/html; charset=utf-8\n\n<p>caf\xC3\xA9 <img src=\"CID:logo@x\"></p>\n"
    "--ALT--\n"
    "--REL\nContent-Type: image/png\nContent-ID: <logo@x>\nContent-Transfer-Encoding: base64\n\niVBORw0KGgo=\n"
    "--REL--\n"
    "--OUT\nContent-Type: application/octet-stream\nContent-Disposition: attachment; filename=\"../../evil.bin\"\n"
    "Content-Transfer-Encoding: base64\n\nAAEC\n"
    "--OUT--";
} // namespace

class TestMailWindow : public QObject {
    Q_OBJECT
    QTemporaryDir temp;

    QString freshFolder(const char* name, const QList<std::pair<QList<QByteArray>, bool>>& inbox = {}) {
        const QString dir = temp.filePath(QLatin1String(name));
        QDir().mkpath(dir);
        TclMailMessageList list;
        for (const auto& [source, read] : inbox) {
            TclMailMessageItem* r = list.Add();
            r->SetMailMessage(source);
            r->SetStatus(msInbox);
            r->SetMarkedAsRead(read);
        }
        list.SaveToFile(dir + QStringLiteral("/messages.dat"));
        return dir;
    }
    // Identifies the file now at path: every save puts a new file in its place.
    static ino_t fileId(const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
    }
    static QStringList captions(TMainForm& w) {
        QStringList out;
        for (int i = 0; i < w.tvFolders->topLevelItemCount(); ++i)
            out << w.tvFolders->topLevelItem(i)->text(0);
        return out;
    }

private slots:
    void initTestCase() {
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(temp.path()));
    }

    void emptyStore() {
        TMainForm w(freshFolder("empty"));
        QCOMPARE(captions(w), QStringLiteral("Inbox|Outbox|Sent Items|Deleted Items|Drafts").split(QLatin1Char('|')));
        QCOMPARE(w.lvMessages->topLevelItemCount(), 0);
        QCOMPARE(w.windowTitle(), QStringLiteral("E-mail"));
    }

    // The nine bytes open a list with one record and name its "Status" property, then stop, so
    // reading runs out of data before any value.
    void damagedStoreKeepsTheWindowShut() {
        const QString dir = freshFolder("damaged");
        QFile f(dir + QStringLiteral("/messages.dat"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\x0E\x01\x06Status", 9);
        f.close();
        // The constructor throws instead of opening over a partial store, and the damaged file is
        // not saved over.
        QVERIFY_THROWS_EXCEPTION(EReadError, TMainForm w(dir));
        QCOMPARE(f.size(), 9); // left as it was
    }

    void captionsBoldAndDeleteTwice() {
        const QString dir = freshFolder("three", {{simple(1), false}, {simple(2), true}, {simple(3), false}});
        TMainForm w(dir);
        // The count in a caption is of all messages in the folder, read or not: two of the three
        // here are unread and the caption still says 3.
        QCOMPARE(captions(w).first(), QStringLiteral("Inbox (3)"));
        QCOMPARE(w.lvMessages->topLevelItemCount(), 3);
        // Column 2 holds the subject; unread rows are bold, so note 1 (unread) is bold and note 2
        // (read) is not.
        QVERIFY(w.lvMessages->topLevelItem(0)->font(2).bold());
        QVERIFY(!w.lvMessages->topLevelItem(1)->font(2).bold());
        QCOMPARE(w.lvMessages->topLevelItem(1)->text(2), QStringLiteral("note 2"));

        w.lvMessages->topLevelItem(1)->setSelected(true);
        // Deleting from the Inbox moves the record to Deleted Items rather than dropping it, which
        // shows in both captions.
        w.btnDelete->click();
        QCOMPARE(captions(w).at(0), QStringLiteral("Inbox (2)"));
        QCOMPARE(captions(w).at(3), QStringLiteral("Deleted Items (1)"));

        // Making the fourth top-level row current switches the message list to Deleted Items,
        // which holds the one moved record.
        w.tvFolders->setCurrentItem(w.tvFolders->topLevelItem(3));
        QCOMPARE(w.lvMessages->topLevelItemCount(), 1);
        w.lvMessages->topLevelItem(0)->setSelected(true);
        // A second delete, from Deleted Items, removes the record from the store: the count drops
        // from three to two and the folder's caption loses its number.
        w.btnDelete->click();
        QCOMPARE(captions(w).at(3), QStringLiteral("Deleted Items"));
        QCOMPARE(w.Messages.Count(), 2);

        // The change reaches the disk without closing the window.
        QTRY_VERIFY([&] {
            TclMailMessageList onDisk;
            // A separate list reads the file each time the macro retries, so what is counted is
            // the disk and not the window's own list.
            onDisk.LoadFromFile(dir + QStringLiteral("/messages.dat"));
            return onDisk.Count() == 2;
        }());
    }

    void readerPicksHtmlAndInlineImages() {
        TMainForm w(freshFolder("reader", {{lines(related), false}}));
        // The first record is the one freshFolder wrote; its lines are kept to show that opening
        // it changes the read mark only.
        TclMailMessageItem* record = w.Messages.Items(0);
        const QList<QByteArray> before = record->MailMessage();
        QVERIFY(w.ShowMessage(record));
        QVERIFY(record->MarkedAsRead());
        QCOMPARE(record->MailMessage(), before); // an Inbox message is not rewritten
        // The two addresses of the To header are shown in one field, joined with ", ".
        QCOMPARE(w.edtTo->text(), QStringLiteral("a@example.org, b@example.org"));

        // The folder comes back with a trailing separator, so file names are appended directly.
        const QString folder = GetMessageTempDir();
        QFile page(folder + QStringLiteral("htmlbody.htm"));
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(page.readAll());
        // The HTML alternative is chosen over the plain one, and its UTF-8 "é" arrives as one
        // character.
        QVERIFY2(html.contains(QStringLiteral("caf\u00e9")) && !html.contains(QLatin1String("plain version")), qPrintable(html));
        QVERIFY2(!html.contains(QLatin1String("cid:"), Qt::CaseInsensitive), qPrintable(html));
        // Takes the text between the first src=" and the next quote, which is where the image
        // reference points once its "CID:" form has been rewritten.
        const QString image = html.section(QLatin1String("src=\""), 1).section(QLatin1Char('"'), 0, 0);
        QVERIFY(!image.isEmpty());
        QVERIFY(!QFile::exists(folder + image)); // served from the message, not from a folder

        QCOMPARE(w.lvAttach->count(), 1);
        // The "../../" steps are dropped from the attachment's filename, leaving only its last
        // component as the shown name.
        QCOMPARE(w.lvAttach->item(0)->text(), QStringLiteral("evil.bin"));
        // temp is the folder directly above the working folder, so a name that kept one "../"
        // would have landed here.
        QVERIFY(!QFile::exists(temp.filePath(QStringLiteral("evil.bin"))));
    }

    void longNamesAndUnwritablePartsStillShow() {
        // A 1004-byte file name, over the 255-byte limit usual for file systems, so the part
        // cannot be written under its own name.
        const QByteArray longName = QByteArray(1000, 'p') + ".png";
        // The HTML refers to the image by its Content-ID while the image part also carries the
        // long filename; the last part, blocked.bin, is a plain attachment.
        const QList<QByteArray> source = {
            "From: s@example.org", "Subject: names", "MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=\"B\"", "",
            "--B", "Content-Type: text/html; charset=utf-8", "", "<p>visible text <img src=\"cid:pic@x\"></p>",
            "--B", "Content-Type: image/png", "Content-ID: <pic@x>", "Content-Disposition: inline; filename=\"" + longName + "\"",
            "Content-Transfer-Encoding: base64", "", "iVBORw0KGgo=",
            "--B", "Content-Type: application/octet-stream", "Content-Disposition: attachment; filename=\"blocked.bin\"", "", "x",
            "--B--"};
        TMainForm w(freshFolder("names"));
        TclMailMessageItem* record = w.Messages.Add(); // a draft: its bodies go to the working folder
        record->SetMailMessage(source);
        const QString folder = GetMessageTempDir();
        // A folder already at the attachment's path makes writing that part fail, which the reader
        // has to get past.
        QVERIFY(QDir().mkpath(folder + QStringLiteral("blocked.bin"))); // a folder where the part should go
        QVERIFY(w.ShowMessage(record));
        QFile page(folder + QStringLiteral("htmlbody.htm"));
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(page.readAll());
        // The page still shows the text and, in place of the part that could not be written, a
        // note containing "not shown" and its name.
        QVERIFY2(html.contains(QLatin1String("visible text")) && html.contains(QLatin1String("not shown")) &&
                     html.contains(QLatin1String("blocked.bin")),
                 qPrintable(html));
        // Only blocked.bin is listed; the inline image is not counted as an attachment.
        QCOMPARE(w.lvAttach->count(), 1);
        const QStringList written = QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files);
        QCOMPARE(written.size(), 1); // the long name cut, its extension kept
        // The cut name stays within 200 bytes of UTF-8.
        QVERIFY(written[0].toUtf8().size() <= 200);
        // Removing the folder keeps it from blocking blocked.bin in later tests, which share the
        // working folder.
        QDir(folder + QStringLiteral("blocked.bin")).removeRecursively();
    }

    void draftIsRewrittenFromTheFields() {
        const QString dir = freshFolder("draft");
        TMainForm w(dir);
        TclMailMessageItem* record = w.Messages.Add();
        record->SetMailMessage(simple(7));
        // Clearing ReadOnlyView and applying it makes the header fields editable; DisplayMessage
        // then fills them from the record.
        w.ReadOnlyView = false;
        w.ApplyReadOnlyState();
        w.DisplayMessage(record);
        w.edtTo->setText(QStringLiteral("x@example.org; Y <y@example.org>"));
        w.edtBcc->setText(QStringLiteral("hidden@example.org"));
        // StoreMessageHeader rebuilds the record's lines from the fields, so parsing them again
        // shows what was written; the subject, left as displayed, comes through unchanged.
        w.StoreMessageHeader(record);
        TclMailMessage parsed;
        parsed.ParseLines(record->MailMessage());
        QCOMPARE(parsed.To(), (QStringList{QStringLiteral("x@example.org"), QStringLiteral("Y <y@example.org>")}));
        QCOMPARE(parsed.Bcc(), QStringList{QStringLiteral("hidden@example.org")});
        QCOMPARE(parsed.Subject(), QStringLiteral("note 7"));
    }

    void checkMailFillsTheInbox() {
        const QString dir = freshFolder("check");
        // Outside the test's own temporary folder, which the server's users cannot enter.
        QTemporaryDir server(QStringLiteral("/tmp/mail-window-pop3-XXXXXX"));
        // The peer runs a script that serves POP3 from the server folder for user alice with
        // password secret; if it does not start, its error text is printed.
        TestPeer pop3d;
        QVERIFY2(pop3d.Start(TestPeer::Script(QStringLiteral("pop3d.sh")),
                             {server.path(), QStringLiteral("alice"), QStringLiteral("secret")}),
                 qPrintable(pop3d.Error()));
        // One file per message in the user's new/ folder; 0x6666 gives read and write to owner,
        // user, group and others, so the server can read and remove them whatever user it runs as.
        for (int n = 1; n <= 2; ++n) {
            QFile f(server.filePath(QStringLiteral("mail/alice/new/%1.test").arg(n)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            for (const QByteArray& line : simple(n))
                f.write(line + '\n');
            f.close();
            f.setPermissions(QFileDevice::Permissions(0x6666));
        }
        TMainForm w(dir);
        // The account is set in memory only and never saved; the receive reads it from w.Accounts.
        w.Accounts.POP3Server = QStringLiteral("127.0.0.1");
        w.Accounts.POP3Port = pop3d.Port();
        w.Accounts.POP3User = QStringLiteral("alice");
        w.Accounts.POP3Password = QStringLiteral("secret");
        bool stopUsable = false, listBlocked = false;
        QTimer probe; // ticks while the receive waits for the server
        // An interval of zero fires on each pass of the event loop, including the loop that runs
        // inside click() while the receive waits; the probe records only once the progress window
        // is up, then stops, so it samples the window mid-receive.
        probe.setInterval(0);
        connect(&probe, &QTimer::timeout, &w, [&] {
            if (!w.ProgressWindow->isVisible())
                return;
            stopUsable = w.ProgressWindow->btnStop->isEnabled();
            listBlocked = !w.lvMessages->isEnabled();
            probe.stop();
        });
        probe.start();
        // click() returns only after the receive has finished, so the checks below see the end
        // state.
        w.btnCheckMail->click();
        QVERIFY(stopUsable);
        QVERIFY(listBlocked);
        // Both fetched messages land in the Inbox unread, and afterwards the progress window is
        // hidden and the list usable again.
        QCOMPARE(w.tvFolders->topLevelItem(0)->text(0), QStringLiteral("Inbox (2)"));
        QCOMPARE(w.lvMessages->topLevelItemCount(), 2);
        QVERIFY(w.lvMessages->topLevelItem(0)->font(1).bold());
        QVERIFY(!w.ProgressWindow->isVisible());
        QVERIFY(w.lvMessages->isEnabled());
        // The account page says how the log-on went.
        QCOMPARE(w.lblPOP3Security->text(), QStringLiteral("Last connection: not encrypted (the server offered no encryption)"));
        // Nothing was sent, so the SMTP line stays empty.
        QCOMPARE(w.lblSMTPSecurity->text(), QString());
        TclMailMessageList onDisk; // written before the server was told to delete
        onDisk.LoadFromFile(dir + QStringLiteral("/messages.dat"));
        QCOMPARE(onDisk.Count(), 2);
        // Written once: the save timer the new messages started finds nothing left to save.
        const ino_t saved = fileId(dir + QStringLiteral("/messages.dat"));
        // 600 ms outlasts the save timer, so a second save would show as a different inode.
        QTest::qWait(600);
        QCOMPARE(fileId(dir + QStringLiteral("/messages.dat")), saved);
    }

    // Opening and closing the window over a store it did not change leaves the file alone
    // (a store can be a hundred megabytes); a change still reaches the disk on closing.
    void unchangedStoreIsNotWrittenAgain() {
        const QString dir = freshFolder("unchanged", {{simple(1), false}, {simple(2), false}});
        const QString file = dir + QStringLiteral("/messages.dat");
        // The inode freshFolder's save left; 0 would mean stat found no file.
        const ino_t before = fileId(file);
        QVERIFY(before != 0);
        {
            TMainForm w(dir);
            // Shown and kept open for 400 ms so any save timer started on opening has time to run.
            w.show();
            QTest::qWait(400);
            QCOMPARE(w.lvMessages->topLevelItemCount(), 2);
        }
        // Same inode: the window saved neither on a timer nor on closing.
        QCOMPARE(fileId(file), before);
        {
            TMainForm w(dir);
            // One real change, then the window is destroyed at the brace, so only a save made on
            // closing can reach the disk.
            w.Messages.Items(0)->SetMarkedAsRead(true);
        } // closed before the save timer runs
        QVERIFY(fileId(file) != before);
        TclMailMessageList onDisk;
        onDisk.LoadFromFile(file);
        QVERIFY(onDisk.Items(0)->MarkedAsRead());
    }

    // Reaching "Setup" with Ctrl+Tab shows the stored account, and OK keeps it.
    void setupPageReachedByKeyboard() {
        const QString dir = freshFolder("keyboard");
        TclMailAccounts stored;
        stored.Name = QStringLiteral("Alice");
        stored.POP3Server = QStringLiteral("pop.example.org");
        // The account file exists before the window opens, so the page's values can only come from
        // disk.
        stored.SaveToFile(dir + QStringLiteral("/accounts.dat"));
        TMainForm w(dir);
        w.show();
        // Key and mouse events reach the window only once it is exposed and active.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Clicking inside the message list puts focus in the first page, where Ctrl+Tab starts.
        QTest::mouseClick(w.lvMessages->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(w.PageControl1->currentIndex(), 0);
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus && w.isAncestorOf(focus));
        // Sent to the focused widget, Ctrl+Tab must reach PageControl1 and move it from page 0 to
        // page 1.
        QTest::keyClick(focus, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(w.PageControl1->currentIndex(), 1);
        QCOMPARE(w.edtName->text(), QStringLiteral("Alice"));
        QCOMPARE(w.edtPOP3Server->text(), QStringLiteral("pop.example.org"));
        QAction* ok = nullptr;
        // The OK action is found among page 1's children by its text; with several matches the
        // last one is kept.
        for (QAction* a : w.PageControl1->widget(1)->findChildren<QAction*>())
            if (a->text() == QLatin1String("OK"))
                ok = a;
        QVERIFY(ok);
        // Triggering OK stores the page into the account and saves accounts.dat, which is read
        // back below.
        ok->trigger();
        TclMailAccounts onDisk;
        onDisk.LoadFromFile(dir + QStringLiteral("/accounts.dat"));
        QCOMPARE(onDisk.Name, QStringLiteral("Alice"));
        QCOMPARE(onDisk.POP3Server, QStringLiteral("pop.example.org"));
    }

    void accountPageAndSharedData() {
        const QString dir = freshFolder("account");
        // Mail.ini in the store folder supplies the SMTP authentication type; ShowAccounts reads
        // it on each call, as the second call shows.
        TIniFile ini(dir + QStringLiteral("/Mail.ini"));
        {
            TMainForm w(dir);
            w.ShowAccounts(w.Accounts);
            QCOMPARE(w.cboAuthType->currentIndex(), -1); // no key: nothing chosen
            ini.WriteString(QStringLiteral("Smtp"), QStringLiteral("AuthType"), QStringLiteral("None"));
            w.ShowAccounts(w.Accounts);
            QCOMPARE(w.cboAuthType->currentText(), QStringLiteral("None"));

            w.edtPOP3Port->setText(QStringLiteral("abc"));
            w.edtSMTPPort->setText(QString());
            w.edtName->setText(QStringLiteral("Alice"));
            // A port that does not parse as a number, or is empty, falls back to 110 for POP3 and
            // 25 for SMTP; StoreAccounts also saves accounts.dat.
            w.StoreAccounts(w.Accounts);
            QCOMPARE(w.Accounts.POP3Port, 110);
            QCOMPARE(w.Accounts.SMTPPort, 25);
            TclMailAccounts onDisk;
            onDisk.LoadFromFile(dir + QStringLiteral("/accounts.dat"));
            QCOMPARE(onDisk.Name, QStringLiteral("Alice"));

            // A second window of the same run works on the same store and account.
            TMainForm again(dir);
            // Both windows refer to one Messages object, not two loaded copies.
            QCOMPARE(&again.Messages, &w.Messages);
            QCOMPARE(again.Accounts.Name, QStringLiteral("Alice"));
        }
    }

    // Closing the program while "Check Mail" logs on ends the wait, and no error box
    // comes up after the window has gone (it kept the process alive). Last: the program
    // counts as ending from here on.
    void quitDuringCheckMailShowsNoBox() {
        QTcpServer silent; // accepts and never answers
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        TMainForm w(freshFolder("quit"));
        w.Accounts.POP3Server = QStringLiteral("127.0.0.1");
        w.Accounts.POP3Port = silent.serverPort();
        w.Accounts.POP3User = QStringLiteral("alice");
        QString boxShown;
        QTimer watch; // a box would run its own loop: the watch still ticks, notes and closes it
        watch.setInterval(50);
        connect(&watch, &QTimer::timeout, &w, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxShown = box->text();
                box->done(0);
            }
        });
        watch.start();
        // After 500 ms the application's event loops are told to exit, which ends the wait inside
        // click() while the log-on still waits for a greeting.
        QTimer::singleShot(500, [] { QCoreApplication::exit(0); });
        w.btnCheckMail->click();
        // Once exit has been asked for, TWait reports the program as ending.
        QVERIFY(TWait::ProgramEnding());
        // Gives any box queued by the ended receive a chance to come up, where the watch would
        // note its text.
        QCoreApplication::processEvents();
        QVERIFY2(boxShown.isEmpty(), qPrintable(boxShown));
    }
};

// QTEST_MAIN creates a QApplication, which the widgets need.
QTEST_MAIN(TestMailWindow)
#include "test_mail_window.moc"
