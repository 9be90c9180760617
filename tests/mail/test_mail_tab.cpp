// The mail window opened from the main window: "Emal" and the tab menu's "Email" open it
// in a tab, are disabled while it is open, and a window opened again keeps the store; a
// link clicked in a message opens its page in a browser tab.
#include "app/MainMenu.h"
#include "app/Unit1.h"
#include "browser/TabSet.h"
#include "components/browser/EmbeddedWB.h"
#include "components/urlhistory/UrlHistory.h"
#include "mail/main.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "tests/support/TestPeer.h"

#include <QAction>
#include <QFile>
#include <QSignalSpy>
#include <QMessageBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

class TestMailTab : public QObject {
    Q_OBJECT
    static TMainForm* mailIn(QWidget* page) {
        auto* mail = page->findChild<TMainForm*>();
        return mail ? mail : qobject_cast<TMainForm*>(page);
    }

private slots:
    // First: closing a main window ends the program's waits for the rest of the run.
    // The page opens in a new browser tab while the message stays shown, and the browser
    // goes on loading pages afterwards. The engine waits for the reader's answer about the
    // click, so opening the page from inside that question would stall every page.
    void linkInAMessageOpensItsPage() {
        QTemporaryDir dir;
        qputenv("TMPDIR", QFile::encodeName(dir.path()));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
        SaveFileAtomically(dir.filePath(QStringLiteral("linked.html")), "<html><head><title>Linked</title></head></html>");
        SaveFileAtomically(dir.filePath(QStringLiteral("other.html")), "<html><head><title>Other</title></head></html>");
        TestPeer http;
        QVERIFY2(http.Start(TestPeer::Script(QStringLiteral("httpd.py")), {dir.path()}), qPrintable(http.Error()));
        TRegistry registry(dir.filePath(QStringLiteral("registry")));
        TUrlHistory history(dir.filePath(QStringLiteral("History.json")));
        TfrmQuillmoor w(registry, history, dir.path());
        w.FormCreate();
        w.resize(1000, 800);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.findChild<QAction*>(QStringLiteral("EmailBtn"))->trigger();
        QTabWidget* pages = w.Tabs->PageControl;
        TMainForm* mail = mailIn(pages->currentWidget());
        QVERIFY(mail);
        TclMailMessageItem* record = mail->Messages.Add();
        record->SetStatus(msInbox);
        record->SetMailMessage({"From: bob@example.org", "To: alice@example.org", "Subject: link",
                                "MIME-Version: 1.0", "Content-Type: text/html; charset=utf-8", "",
                                "<html><body style=\"margin:0\"><a href=\"" + http.Url(QStringLiteral("/linked.html")).toUtf8() +
                                    "\" style=\"display:block;height:300px\">the page</a></body></html>"});
        QSignalSpy shown(mail->wbBody, &QWebEngineView::loadFinished);
        mail->PageControl1->setCurrentIndex(2);
        QVERIFY(mail->ShowMessage(record));
        QVERIFY(shown.wait(20000));
        const int before = pages->count();
        // Should the page never load, the user's Stop ends the tab's wait, and the test fails.
        QTimer stop;
        stop.setSingleShot(true);
        connect(&stop, &QTimer::timeout, this, [&] {
            if (TEmbeddedWB* b = w.Tabs->ActiveBrowser())
                b->Stop();
        });
        stop.start(30000);
        QTest::mouseClick(mail->wbBody->focusProxy(), Qt::LeftButton, {}, QPoint(40, 40));
        QTRY_COMPARE_WITH_TIMEOUT(pages->count(), before + 1, 20000);
        TEmbeddedWB* opened = w.Tabs->ActiveBrowser();
        QVERIFY(opened && opened != w.Tabs->WebBrowser1);
        QTRY_COMPARE_WITH_TIMEOUT(opened->DocumentTitle(), QStringLiteral("Linked"), 20000);
        QVERIFY2(stop.isActive(), "the page loaded only after Stop");
        QCOMPARE(mail->wbBody->page()->url().scheme(), QStringLiteral("quillmoor-content"));

        w.Tabs->ActivateTab(w.Tabs->tsMain);
        w.Tabs->WebBrowser1->Navigate(http.Url(QStringLiteral("/other.html")));
        QVERIFY(w.Tabs->WebBrowser1->WaitUntilComplete());
        QCOMPARE(w.Tabs->WebBrowser1->DocumentTitle(), QStringLiteral("Other"));
        w.ConfirmExit = [] { return int(QMessageBox::Yes); };
        w.close();
    }

    void opensInATabAndKeepsTheStore() {
        QTemporaryDir dir;
        qputenv("TMPDIR", QFile::encodeName(dir.path()));
        TRegistry registry(dir.filePath(QStringLiteral("registry")));
        TUrlHistory history(dir.filePath(QStringLiteral("History.json")));
        TfrmQuillmoor w(registry, history, dir.path());
        w.FormCreate();
        w.show();
        auto* button = w.findChild<QAction*>(QStringLiteral("EmailBtn"));
        QAction* tabEntry = w.Menu->Action(QStringLiteral("Tab"), QStringLiteral("Email"));
        QVERIFY(button && tabEntry);
        QCOMPARE(button->text(), QStringLiteral("Emal"));
        QVERIFY(button->isEnabled() && tabEntry->isEnabled());
        QTabWidget* pages = w.Tabs->PageControl;
        const int before = pages->count();

        button->trigger();
        QCOMPARE(pages->count(), before + 1);
        QCOMPARE(pages->tabText(pages->currentIndex()), QStringLiteral("E-mail"));
        TMainForm* mail = mailIn(pages->currentWidget());
        QVERIFY(mail);
        QVERIFY(!button->isEnabled() && !tabEntry->isEnabled());
        mail->Messages.Add()->SetStatus(msInbox);

        w.Tabs->CloseButtonClicked(pages->currentIndex());
        QCOMPARE(pages->count(), before);
        QVERIFY(button->isEnabled() && tabEntry->isEnabled());

        tabEntry->trigger(); // a new window on the same data: the unsaved record is there
        TMainForm* again = mailIn(pages->currentWidget());
        QVERIFY(again && again != mail);
        QCOMPARE(again->tvFolders->topLevelItem(0)->text(0), QStringLiteral("Inbox (1)"));
        w.ConfirmExit = [] { return int(QMessageBox::Yes); };
        w.close();
    }
};

QTEST_MAIN(TestMailTab)
#include "test_mail_tab.moc"
