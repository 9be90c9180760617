// The Cookies tab in the main window over a real engine profile in a temporary folder and
// the loopback server's cookie page: Tools > "Cookies", the list following the mirror,
// Search, Delete (the engine forgets the site's cookies), a failed delete, the size cap of
// the shown file, the path messages and the clock.
#include "app/MainMenu.h"
#include "app/Unit1.h"
#include "browser/TabSet.h"
#include "components/browser/EmbeddedWB.h"
#include "components/cookies/CookieMirror.h"
#include "components/urlhistory/UrlHistory.h"
#include "datamgr/CookieFiles.h"
#include "datamgr/CookiePanel.h"
#include "datamgr/FavoritesPanel.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "tests/support/TestPeer.h"

#include <QAction>
#include <QDateTimeEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWebEngineProfile>
#include <QtTest>

using namespace datamgr;

class TestCookiesTab : public QObject {
    Q_OBJECT
    TestPeer http;
    QTemporaryDir dir;
    QString cookieFolder, historyFolder;
    QWebEngineProfile* profile = nullptr;
    std::unique_ptr<TRegistry> registry;
    std::unique_ptr<TUrlHistory> history;
    std::unique_ptr<TfrmQuillmoor> w;
    TCookiePanel* panel = nullptr;
    QStringList shown; // messages; warnings prefixed with "!"
    QStringList asked;
    QString answer; // the input box's answer; "" = Cancel

    QString setUrl(const QString& setCookie) const {
        return http.Url(QStringLiteral("/__setcookie") +
                        (setCookie.isEmpty() ? QString() : QStringLiteral("?c=") + QString::fromLatin1(QUrl::toPercentEncoding(setCookie))));
    }
    QString pageText(const QString& url) {
        w->Tabs->WebBrowser1->Go(url);
        return w->Tabs->WebBrowser1->EvaluateJavaScript(QStringLiteral("document.body.innerText")).toString().trimmed();
    }
    QStringList rows() const {
        QStringList out;
        for (int i = 0; i < panel->ListBox2->count(); ++i)
            out << panel->ListBox2->item(i)->text();
        return out;
    }
    void clickRow(const QString& name) {
        const QList<QListWidgetItem*> found = panel->ListBox2->findItems(name, Qt::MatchExactly);
        QVERIFY2(!found.isEmpty(), qPrintable(name));
        QTest::mouseClick(panel->ListBox2->viewport(), Qt::LeftButton, {}, panel->ListBox2->visualItemRect(found.first()).center());
        QCOMPARE(panel->ListBox2->currentItem(), found.first());
    }

private slots:
    void initTestCase() {
        QVERIFY2(http.StartHttp(QStringLiteral(QUILLMOOR_SOURCE_DIR "/tests/components/browser/pages")), qPrintable(http.Error()));
        profile = new QWebEngineProfile(QStringLiteral("cookies-tab"), this);
        profile->setPersistentStoragePath(dir.filePath(QStringLiteral("engine")));
        profile->setCachePath(dir.filePath(QStringLiteral("engine/cache")));
        TEmbeddedWB::SetSharedProfile(profile);
        cookieFolder = dir.filePath(QStringLiteral("Cookies"));
        historyFolder = dir.filePath(QStringLiteral("History"));
        registry = std::make_unique<TRegistry>(dir.filePath(QStringLiteral("registry")));
        QVERIFY(registry->OpenKey(QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"), true));
        registry->WriteString(QStringLiteral("Cookies"), cookieFolder);
        registry->WriteString(QStringLiteral("History"), historyFolder);
        registry->WriteString(QStringLiteral("Favorites"), dir.filePath(QStringLiteral("Favorites")));
        registry->CloseKey();
        // A cookie file from an earlier run, listed at start.
        QDir().mkpath(cookieFolder);
        SaveFileAtomically(cookieFolder + QStringLiteral("/news.example.txt"),
                           "news.example\tFALSE\t/\tFALSE\t" + QByteArray::number(QDateTime::currentSecsSinceEpoch() + 86400) +
                               "\tedition\tmorning\n");
        history = std::make_unique<TUrlHistory>(QString());
        w = std::make_unique<TfrmQuillmoor>(*registry, *history, dir.path());
        w->ConfirmExit = [] { return int(QMessageBox::Yes); };
        panel = w->CookiePanel;
        panel->Prompts.Inform = [this](QWidget*, const QString&, const QString& text) { shown << text; };
        panel->Prompts.Warn = [this](QWidget*, const QString&, const QString& text) { shown << QStringLiteral("!") + text; };
        panel->Prompts.InputQuery = [this](QWidget*, const QString& caption, const QString& prompt, QString& value) {
            asked << caption + QLatin1Char('|') + prompt;
            value = answer;
            return !answer.isEmpty();
        };
        w->FormCreate();
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
    }
    void cleanupTestCase() {
        w->close();
        w.reset();
    }
    void init() {
        shown.clear();
        asked.clear();
        answer.clear();
    }

    // Filled at start; Tools > "Cookies" shows the hidden side panel on the Cookies tab;
    // the clock ticks; the path entries show the two folders.
    void startAndMenus() {
        QCOMPARE(rows(), QStringList{QStringLiteral("news.example.txt")});
        QVERIFY(w->PageControl1->isHidden());
        QCOMPARE(w->PageControl1->currentIndex(), 0);
        QAction* cookies = w->Menu->Action(QStringLiteral("Tools"), QStringLiteral("Cookies"));
        QVERIFY(cookies->isEnabled());
        cookies->trigger();
        QVERIFY(w->PageControl1->isVisible());
        QCOMPARE(w->PageControl1->currentWidget(), w->FavoritesPanel->tsCookies);

        QCOMPARE(panel->DateTimePicker1->displayFormat(), QStringLiteral("ddd, MMM dd yy   hh:mm:ss AP"));
        panel->DateTimePicker1->setTime(QTime(0, 0, 1));
        QTRY_VERIFY_WITH_TIMEOUT(panel->DateTimePicker1->time() != QTime(0, 0, 1), 10000);

        w->Menu->Action(QStringLiteral("Tools"), QStringLiteral("Show Cookies Path"))->trigger();
        w->Menu->Action(QStringLiteral("Tools"), QStringLiteral("Show History Path"))->trigger();
        QCOMPARE(shown, (QStringList{cookieFolder, historyFolder}));
    }

    // Browsing a site that sets a persistent cookie adds its file to the shown list; a
    // click shows it; Search finds a row by part of its name, letter case aside; Delete
    // takes the file and the row away and the engine sends the cookie no more.
    void browseSearchDelete() {
        QCOMPARE(w->PageControl1->currentWidget(), w->FavoritesPanel->tsCookies);
        pageText(setUrl(QStringLiteral("sid=777; Max-Age=3600; Path=/")));
        QTRY_COMPARE_WITH_TIMEOUT(rows(), (QStringList{QStringLiteral("127.0.0.1.txt"), QStringLiteral("news.example.txt")}), 20000);
        QCOMPARE(pageText(setUrl({})), QStringLiteral("Cookie: sid=777"));

        clickRow(QStringLiteral("news.example.txt"));
        QVERIFY(panel->Memo3->toPlainText().contains(QStringLiteral("\tedition\tmorning")));

        answer = QStringLiteral("0.0.");
        QTest::mouseClick(panel->SearchBtn, Qt::LeftButton);
        QCOMPARE(asked, QStringList{QStringLiteral("Cookie Search|What cookie do you want to search ?")});
        QCOMPARE(panel->ListBox2->currentRow(), 0);
        QVERIFY(panel->Memo3->toPlainText().contains(QStringLiteral("\tsid\t777")));
        answer = QStringLiteral("NEWS");
        QTest::mouseClick(panel->SearchBtn, Qt::LeftButton);
        QCOMPARE(panel->ListBox2->currentRow(), 1);
        answer = QStringLiteral("nowhere");
        QTest::mouseClick(panel->SearchBtn, Qt::LeftButton);
        QCOMPARE(panel->ListBox2->currentRow(), 1);
        QVERIFY(panel->Memo3->toPlainText().contains(QStringLiteral("edition")));

        clickRow(QStringLiteral("127.0.0.1.txt"));
        QTest::mouseClick(panel->DelBtn, Qt::LeftButton);
        QCOMPARE(shown, QStringList());
        QCOMPARE(rows(), QStringList{QStringLiteral("news.example.txt")});
        QVERIFY(!QFileInfo::exists(cookieFolder + QStringLiteral("/127.0.0.1.txt")));
        QVERIFY(panel->Memo3->toPlainText().contains(QStringLiteral("\tsid\t777"))); // the memo keeps its text
        QTRY_COMPARE_WITH_TIMEOUT(pageText(setUrl({})), QStringLiteral("Cookie:"), 20000);
        w->CookieMirror->Flush();
        QCOMPARE(rows(), QStringList{QStringLiteral("news.example.txt")});
    }

    // A delete that fails keeps the row and says why; a huge file is shown only in part;
    // showing the tab again lists what changed meanwhile.
    void failuresAndLimits() {
        const QString big = cookieFolder + QStringLiteral("/big.txt");
        SaveFileAtomically(big, QByteArray(3 * 1024 * 1024, 'x'));
        const QString doomed = cookieFolder + QStringLiteral("/doomed.txt");
        SaveFileAtomically(doomed, "x");
        w->PageControl1->setCurrentIndex(0);
        w->PageControl1->setCurrentWidget(w->FavoritesPanel->tsCookies); // tsCookiesShow
        QCOMPARE(rows(), (QStringList{QStringLiteral("big.txt"), QStringLiteral("doomed.txt"), QStringLiteral("news.example.txt")}));

        clickRow(QStringLiteral("big.txt"));
        const QString text = panel->Memo3->toPlainText();
        QVERIFY(text.size() < 300 * 1024);
        QVERIFY(text.endsWith(QStringLiteral("the rest is not shown.]")));

        // The file turned into a folder after the list was filled.
        clickRow(QStringLiteral("doomed.txt"));
        QVERIFY(QFile::remove(doomed));
        QVERIFY(QDir().mkpath(doomed + QStringLiteral("/inside")));
        QTest::mouseClick(panel->DelBtn, Qt::LeftButton);
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].startsWith(QStringLiteral("!")) && shown[0].contains(QStringLiteral("is a folder")), qPrintable(shown[0]));
        QVERIFY(rows().contains(QStringLiteral("doomed.txt")));
        QVERIFY(QFileInfo(doomed).isDir());
        // Folders are not listed.
        w->PageControl1->setCurrentIndex(0);
        w->PageControl1->setCurrentWidget(w->FavoritesPanel->tsCookies);
        QVERIFY(!rows().contains(QStringLiteral("doomed.txt")));
    }
};

QTEST_MAIN(TestCookiesTab)
#include "test_cookies.moc"
