// The favorites panel in the main window, against pages of the loopback server: the
// side panel's toggle, adding the active page, opening favorites, the commands on the
// folder the list shows, and the export page.
#include "app/MainMenu.h"
#include "app/Unit1.h"
#include "browser/TabSet.h"
#include "components/browser/EmbeddedWB.h"
#include "components/urlhistory/UrlHistory.h"
#include "datamgr/AddFavoriteDialog.h"
#include "datamgr/FavoritesListView.h"
#include "datamgr/FavoritesPanel.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "tests/support/TestPeer.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace datamgr;

class TestFavoritesPanel : public QObject {
    Q_OBJECT
    TestPeer http;
    QTemporaryDir dir;
    QString root; // the Favorites folder
    std::unique_ptr<TRegistry> registry;
    std::unique_ptr<TUrlHistory> history;
    std::unique_ptr<TfrmQuillmoor> w;
    TFavoritesPanel* panel = nullptr;
    QStringList shown;     // messages, warnings prefixed with "!"
    QStringList questions; // confirmations asked
    bool answer = true;
    QString typed;         // what the input box returns ("" = Cancel)

    QString url(const char* page) const { return http.Url(QStringLiteral("/") + QLatin1String(page)); }
    QSplitter* splitter() const { return qobject_cast<QSplitter*>(w->centralWidget()); }
    TFavoritesListView* list() const { return panel->ListBox1; }
    QStringList listed() const {
        QStringList out;
        for (int i = 0; i < list()->topLevelItemCount(); ++i)
            out << list()->topLevelItem(i)->text(0);
        return out;
    }
    // A real click on the entry, which gives the list the focus.
    void clickEntry(const QString& caption) {
        // Back to the window after a dialog, as a user's click on it does.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        const QList<QTreeWidgetItem*> items = list()->findItems(caption, Qt::MatchExactly);
        QVERIFY2(!items.isEmpty(), qPrintable(caption));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->visualItemRect(items.first()).center());
        QCOMPARE(list()->currentItem(), items.first());
    }
    void keyToFocus(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
    QAction* popupEntry(const char* caption) const {
        return panel->FavPopup->findChild<QAction*>(QString::fromLatin1(caption));
    }
    void loadFirstTab(const char* page) {
        w->Tabs->WebBrowser1->Go(url(page));
        QCOMPARE(w->Tabs->WebBrowser1->LocationURL(), url(page));
        // The engine may report the title just after the load (every test page has one).
        QTRY_VERIFY_WITH_TIMEOUT(!w->Tabs->WebBrowser1->DocumentTitle().isEmpty(), 20000);
    }

private slots:
    void initTestCase() {
        QVERIFY2(http.StartHttp(QStringLiteral(QUILLMOOR_SOURCE_DIR "/tests/components/browser/pages")), qPrintable(http.Error()));
        root = dir.filePath(QStringLiteral("Favorites"));
        registry = std::make_unique<TRegistry>(dir.filePath(QStringLiteral("registry")));
        QVERIFY(registry->OpenKey(QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"), true));
        registry->WriteString(QStringLiteral("Favorites"), root);
        registry->CloseKey();
        history = std::make_unique<TUrlHistory>(dir.filePath(QStringLiteral("History.json")));
        w = std::make_unique<TfrmQuillmoor>(*registry, *history, dir.path());
        w->ConfirmExit = [] { return int(QMessageBox::Yes); };
        panel = w->FavoritesPanel;
        panel->Prompts.Inform = [this](QWidget*, const QString&, const QString& text) { shown << text; };
        panel->Prompts.Warn = [this](QWidget*, const QString&, const QString& text) { shown << QStringLiteral("!") + text; };
        panel->Prompts.Confirm = [this](QWidget*, const QString&, const QString& text) {
            questions << text;
            return answer;
        };
        panel->Prompts.InputQuery = [this](QWidget*, const QString& caption, const QString& prompt, QString& value) {
            questions << caption + QLatin1Char('|') + prompt;
            value = typed;
            return !typed.isEmpty();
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
        questions.clear();
        answer = true;
        typed.clear();
    }

    // Starts hidden; the toolbar button and the tab menu's entry toggle it, the splitter
    // handle following; the close button hides it. The active page of the panel stays.
    void toggle() {
        QVERIFY(w->PageControl1->isHidden());
        QCOMPARE(splitter()->handleWidth(), 0);
        QCOMPARE(w->PageControl1->tabText(0), QStringLiteral("Favorites"));
        QCOMPARE(w->PageControl1->tabText(2), QStringLiteral("IP"));
        QAction* button = w->findChild<QAction*>(QStringLiteral("ToolBtnFavorites"));
        QVERIFY(button->isEnabled());
        QTest::mouseClick(w->AdvToolBar3->widgetForAction(button), Qt::LeftButton);
        QVERIFY(w->PageControl1->isVisible());
        QVERIFY(w->PageControl1->width() >= 209); // wider when its buttons need more in the skin's font
        QCOMPARE(splitter()->handleWidth(), 3);
        w->PageControl1->setCurrentIndex(2);
        w->Menu->Action(QStringLiteral("Tab"), QStringLiteral("Favorites"))->trigger();
        QVERIFY(w->PageControl1->isHidden());
        QCOMPARE(splitter()->handleWidth(), 0);
        w->Menu->Action(QStringLiteral("Tab"), QStringLiteral("Favorites"))->trigger();
        QCOMPARE(w->PageControl1->currentIndex(), 2);
        w->PageControl1->setCurrentIndex(0);
        QTest::mouseClick(panel->CloseBtn, Qt::LeftButton);
        QVERIFY(w->PageControl1->isHidden());
        QCOMPARE(splitter()->handleWidth(), 0);
        QVERIFY(!w->Menu->Action(QStringLiteral("Options"), QStringLiteral("Import Favorites"))->isEnabled());
        QTest::mouseClick(w->AdvToolBar3->widgetForAction(button), Qt::LeftButton);
        QVERIFY(w->PageControl1->isVisible());
    }

    // "Add" saves the active page through the Add Favorite dialog; double-click or
    // Enter on the shortcut loads it in the active tab.
    void addAndOpen() {
        loadFirstTab("a.html");
        QString suggested;
        panel->ExecDialog = [&suggested](QDialog& d) {
            auto& add = static_cast<TAddFavoriteDialog&>(d);
            suggested = add.edName->text();
            d.show();
            QTest::mouseClick(add.btnOK, Qt::LeftButton);
            return d.result();
        };
        QTest::mouseClick(panel->AddBtn, Qt::LeftButton);
        QCOMPARE(suggested, QStringLiteral("Page A"));
        QCOMPARE(listed(), QStringList{QStringLiteral("Page A")});
        QCOMPARE(ReadWholeFile(root + QStringLiteral("/Page A.url")), QByteArray("[InternetShortcut]\nURL=") + url("a.html").toUtf8() + "\n");

        loadFirstTab("b.html");
        clickEntry(QStringLiteral("Page A"));
        keyToFocus(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(w->Tabs->WebBrowser1->LocationURL(), url("a.html"), 20000);

        loadFirstTab("b.html");
        const QList<QTreeWidgetItem*> items = list()->findItems(QStringLiteral("Page A"), Qt::MatchExactly);
        QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, list()->visualItemRect(items.first()).center());
        QTRY_COMPARE_WITH_TIMEOUT(w->Tabs->WebBrowser1->LocationURL(), url("a.html"), 20000);
        // The title comes just after the address: the check below compares against it.
        QTRY_COMPARE_WITH_TIMEOUT(w->Tabs->WebBrowser1->DocumentTitle(), QStringLiteral("Page A"), 20000);

        // A script favorite is not run without asking; No leaves the page as it is.
        TFavorites::WriteShortcut(root + QStringLiteral("/Script.url"), QStringLiteral("javascript:document.title='hacked'"));
        QTest::mouseClick(panel->UpBtn, Qt::LeftButton);
        answer = false;
        clickEntry(QStringLiteral("Script"));
        keyToFocus(Qt::Key_Return);
        QCOMPARE(questions.size(), 1);
        QVERIFY(questions.first().contains(QStringLiteral("runs a script")));
        QCOMPARE(w->Tabs->WebBrowser1->DocumentTitle(), QStringLiteral("Page A"));
    }

    // Make new folder (Enter in the box), then the commands inside that folder act on
    // its entries, not on entries of the same name at the top.
    void commandsOnShownFolder() {
        popupEntry("Make new folder")->trigger();
        QVERIFY(panel->GroupBoxFolder->isVisible());
        QCOMPARE(QApplication::focusWidget(), panel->Foldertxt);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Sub"));
        keyToFocus(Qt::Key_Return);
        QVERIFY(panel->GroupBoxFolder->isHidden());
        QCOMPARE(listed(), (QStringList{QStringLiteral("Sub"), QStringLiteral("Page A"), QStringLiteral("Script")}));

        // A refused name keeps the box open and says why; Cancel closes it.
        popupEntry("Make new folder")->trigger();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("../up"));
        keyToFocus(Qt::Key_Return);
        QCOMPARE(shown, QStringList{QStringLiteral("!The name must not contain \"/\".")});
        QVERIFY(panel->GroupBoxFolder->isVisible());
        QTest::mouseClick(panel->FolderCancelbtn, Qt::LeftButton);
        QVERIFY(panel->GroupBoxFolder->isHidden());
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("up"))));

        clickEntry(QStringLiteral("Sub"));
        keyToFocus(Qt::Key_Return);
        QCOMPARE(list()->CurrentFolder(), root + QStringLiteral("/Sub"));
        TFavorites::WriteShortcut(root + QStringLiteral("/Sub/Page A.url"), url("b.html"));
        TFavorites::WriteShortcut(root + QStringLiteral("/Sub/Other.url"), url("c.html"));
        list()->Refresh();
        clickEntry(QStringLiteral("Page A"));
        typed = QStringLiteral("Daily.url");
        popupEntry("Rename Favorite")->trigger();
        QCOMPARE(questions.last(), QStringLiteral("Rename file|New file name?"));
        QCOMPARE(listed(), (QStringList{QStringLiteral("Daily"), QStringLiteral("Other")}));
        QVERIFY(QFileInfo::exists(root + QStringLiteral("/Page A.url")));
        QCOMPARE(TFavorites::ResolveShortcut(root + QStringLiteral("/Sub/Daily.url")), url("b.html"));
        // Renaming onto an existing shortcut fails and changes nothing.
        clickEntry(QStringLiteral("Daily"));
        typed = QStringLiteral("Other");
        popupEntry("Rename Favorite")->trigger();
        QCOMPARE(shown.last(), QStringLiteral("!Error renaming file!"));
        QCOMPARE(TFavorites::ResolveShortcut(root + QStringLiteral("/Sub/Other.url")), url("c.html"));
        // Cancel leaves everything and shows nothing.
        typed.clear();
        const int messages = shown.size();
        popupEntry("Rename Favorite")->trigger();
        QCOMPARE(shown.size(), messages);
        QCOMPARE(listed(), (QStringList{QStringLiteral("Daily"), QStringLiteral("Other")}));

        clickEntry(QStringLiteral("Daily"));
        QTest::mouseClick(panel->DeleteBtn, Qt::LeftButton);
        QCOMPARE(listed(), QStringList{QStringLiteral("Other")});
        QVERIFY(QFileInfo::exists(root + QStringLiteral("/Page A.url")));

        list()->setFocus();
        keyToFocus(Qt::Key_Backspace);
        QCOMPARE(list()->CurrentFolder(), root);
        // Delete on a folder is refused with a message.
        clickEntry(QStringLiteral("Sub"));
        QTest::mouseClick(panel->DeleteBtn, Qt::LeftButton);
        QVERIFY(shown.last().startsWith(QStringLiteral("!\"Sub\" is a folder")));
        // Remove Folder asks, naming the folder and its entries; No keeps it.
        answer = false;
        popupEntry("Remove Folder")->trigger();
        QCOMPARE(questions.last(), QStringLiteral("Remove the folder \"Sub\" and the 1 entries it holds?"));
        QVERIFY(QFileInfo::exists(root + QStringLiteral("/Sub/Other.url")));
        answer = true;
        popupEntry("Remove Folder")->trigger();
        QVERIFY(!QFileInfo::exists(root + QStringLiteral("/Sub")));
        QCOMPARE(listed(), (QStringList{QStringLiteral("Page A"), QStringLiteral("Script")}));
    }

    // Export writes "newbook.htm" beside the program, then says so, then shows it in a
    // new tab.
    void exportPage() {
        const int tabs = w->Tabs->PageControl->count();
        w->Menu->Action(QStringLiteral("Options"), QStringLiteral("Export Favorites"))->trigger();
        const QString page = dir.filePath(QStringLiteral("newbook.htm"));
        QCOMPARE(shown, QStringList{QStringLiteral("Your favorites have been exported to successfully!\nThe file name is: ") + page});
        QCOMPARE(w->Tabs->PageControl->count(), tabs + 1);
        TEmbeddedWB* browser = w->ActiveBrowser();
        QVERIFY(browser != w->Tabs->WebBrowser1);
        QTRY_COMPARE_WITH_TIMEOUT(browser->DocumentTitle(), QStringLiteral("Exported Favorites"), 20000);
        QVERIFY(browser->LocationURL().endsWith(QStringLiteral("/newbook.htm")));
        QVERIFY(ReadWholeFile(page).contains(QByteArray("<DT><A HREF=\"" + url("a.html").toUtf8() + "\">Page A</A><BR>")));
    }
};

QTEST_MAIN(TestFavoritesPanel)
#include "test_panel.moc"
