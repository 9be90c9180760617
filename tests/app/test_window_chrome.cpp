// The main window's chrome: skins, bar switches, web toolbars, window commands, roll-up.
#include "app/MainMenu.h"
#include "app/Unit1.h"
#include "app/FrameResizer.h"
#include "app/WindowChrome.h"
#include "browser/PageCommands.h"
#include "components/browser/EmbeddedWB.h"
#include "components/skin/CaptionBar.h"
#include "components/skin/SkinEngine.h"
#include "components/urlhistory/UrlHistory.h"
#include "platform/Files.h"
#include "platform/ProgramIcon.h"
#include "platform/Registry.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

// Fixture sharing one main window across slots: it is built in initTestCase and destroyed in
// cleanupTestCase. Later slots see what earlier ones left behind, such as the Energy Blue skin,
// the registered Yahoo key and the shown or hidden bars, so slot order matters.
class TestWindowChrome : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // The window is built from references to the registry and the history, so both must outlive
    // it. Declared before w, they are destroyed after it, and cleanupTestCase resets w first in
    // any case.
    std::unique_ptr<TRegistry> registry;
    std::unique_ptr<TUrlHistory> history;
    std::unique_ptr<TfrmQuillmoor> w;

    // Converts Latin-1 menu and caption names to QStrings for the main menu's Action lookup.
    // Captions must match exactly, including the leading space in entries such as " Google
    // ToolBar".
    QAction* entry(const char* menu, const char* caption) const {
        return w->Menu->Action(QString::fromLatin1(menu), QString::fromLatin1(caption));
    }

private slots:
    // The frameless window's border grips: edges and corners, nothing inside or maximised.
    void frameEdgesResize() {
        // Uses its own 400x300 widget, so it does not depend on the shared window built in
        // initTestCase.
        QWidget window;
        window.resize(400, 300);
        TFrameResizer resizer(&window);
        // A corner reports two edges at once; (399, 299) is the last pixel of the 400x300 widget.
        QCOMPARE(resizer.EdgesAt(QPoint(0, 0)), Qt::LeftEdge | Qt::TopEdge);
        QCOMPARE(resizer.EdgesAt(QPoint(399, 299)), Qt::RightEdge | Qt::BottomEdge);
        // Points 2 pixels inside the top edge and 2 inside the right edge (x = 397 of 0..399)
        // still count as that edge, so the grip reaches at least that far in.
        QCOMPARE(resizer.EdgesAt(QPoint(200, 2)), Qt::Edges(Qt::TopEdge));
        QCOMPARE(resizer.EdgesAt(QPoint(397, 150)), Qt::Edges(Qt::RightEdge));
        // The centre is beyond every grip and reports no edge.
        QCOMPARE(resizer.EdgesAt(QPoint(200, 150)), Qt::Edges());
        window.showMaximized();
        // Once the window is maximised, even the exact corner gives no edge, so a maximised window
        // cannot be resized from its border.
        QCOMPARE(resizer.EdgesAt(QPoint(0, 0)), Qt::Edges());
        QVERIFY(!ProgramIcon().isNull());
    }
    // Both XDG variables point into the empty temporary folder, so the only skin the lookup can
    // find is the one copied into the program folder below.
    void initTestCase() {
        // Skins are looked up in the program folder first, then in the shipped places; none
        // of the desktop's data folders may hold one here.
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toLocal8Bit());
        qputenv("XDG_DATA_DIRS", dir.filePath(QStringLiteral("system")).toLocal8Bit());
        // Settings go to a folder inside the temporary directory, and the test's registry writes
        // stay there.
        registry = std::make_unique<TRegistry>(dir.filePath(QStringLiteral("registry")));
        history = std::make_unique<TUrlHistory>(dir.filePath(QStringLiteral("History.json")));
        // "Chrome.skn" is missing from this program folder; "Energy_Blue.skn" is there.
        SaveFileAtomically(dir.filePath(QStringLiteral("Energy_Blue.skn")),
                           ReadWholeFile(QStringLiteral(QUILLMOOR_SOURCE_DIR "/components/skin/skins/Energy_Blue.skn")));
        // The temporary directory is passed as the program folder, which is the first place skins
        // are searched.
        w = std::make_unique<TfrmQuillmoor>(*registry, *history, dir.path());
        // Answers Yes without showing a dialog, so closing the window during cleanup cannot block
        // the run.
        w->ConfirmExit = [] { return int(QMessageBox::Yes); };
        // FormCreate runs before show, so menus and bars already exist when the window first
        // appears.
        w->FormCreate();
        w->show();
        // Waits until the window is really on screen; later isVisible checks on bars and the
        // window rely on this.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }
    // Destroys the window while the registry and history it refers to still exist.
    void cleanupTestCase() { w.reset(); }

    void skinsSwitchAndMissingFileKeepsTheSkin() {
        // Starts on the built-in skin, whose Default entry is disabled because it is the active
        // one.
        QCOMPARE(w->styleSheet(), TSkinEngine::BuiltInSkin().StyleSheet);
        QVERIFY(!entry("View", "Skins|Default")->isEnabled());
        // Chrome.skn is not in the program folder: its entry becomes the disabled (chosen) one,
        // yet the style sheet stays the built-in one.
        entry("View", "Skins|Chrome")->trigger();
        QVERIFY(!entry("View", "Skins|Chrome")->isEnabled());
        QVERIFY(entry("View", "Skins|Default")->isEnabled());
        QCOMPARE(w->styleSheet(), TSkinEngine::BuiltInSkin().StyleSheet);
        // Energy_Blue.skn was copied in initTestCase, so its colour shows up in the style sheet.
        entry("View", "Skins|Energy Blue")->trigger();
        QVERIFY(w->styleSheet().contains(QStringLiteral("#0a5bd6")));
        QVERIFY(entry("View", "Skins|Chrome")->isEnabled());
        // Option.skn cannot be found, so the Energy Blue colour must stay instead of being
        // cleared.
        entry("View", "Skins|Default")->trigger(); // "Option.skn" is not in this folder either
        QVERIFY(w->styleSheet().contains(QStringLiteral("#0a5bd6")));
    }

    // Three actions show the main menu's state: the Tab entry, the Options entry and HideMenu1 in
    // the toolbar menu. Switching through one must update all three.
    void mainMenuSwitchKeepsItsThreeMarks() {
        // The main menu bar starts visible, so the first trigger hides it.
        QVERIFY(w->AdvToolBar3->isVisible());
        entry("Tab", "Main Menu")->trigger();
        QVERIFY(!w->AdvToolBar3->isVisible());
        for (QAction* a : {entry("Tab", "Main Menu"), entry("Options", "Main Menu"), w->Chrome->HideMenu1})
            QVERIFY(!a->isChecked());
        entry("Options", "Main Menu")->trigger();
        QVERIFY(w->AdvToolBar3->isVisible());
        for (QAction* a : {entry("Tab", "Main Menu"), entry("Options", "Main Menu"), w->Chrome->HideMenu1})
            QVERIFY(a->isChecked());
    }

    // Toggles twice and so leaves the status bar visible for the slots that follow.
    void statusBarSwitch() {
        entry("Options", "Status Bar")->trigger();
        QVERIFY(!w->statusBar()->isVisible());
        entry("Options", "Status Bar")->trigger();
        QVERIFY(w->statusBar()->isVisible());
    }

    // The temporary registry holds no class IDs, so every web-toolbar entry must be disabled.
    void webToolbarsStayDisabledWhenNotRegistered() {
        for (const char* e : {"Yahoo ToolBar", " Google ToolBar"})
            QVERIFY(!entry("Options", e)->isEnabled());
        for (const char* e : {"Yahoo Bar", " Google Bar"})
            QVERIFY(!entry("Tab", e)->isEnabled());
        // Every entry of the toolbar menu except the main-menu switch stays disabled.
        for (QAction* a : w->Chrome->tbMenu->actions())
            if (a != w->Chrome->HideMenu1)
                QVERIFY(!a->isEnabled());
        QVERIFY(!w->Chrome->PanelGoogle->isVisible());
        // The Google class ID has no key, so the lookup answers false.
        QVERIFY(!w->Chrome->ClassIdRegistered(QString::fromLatin1(TWindowChrome::Google.classId)));
    }

    void registeredToolbarCanBeShownAndHidden() {
        TRegistry classes(dir.filePath(QStringLiteral("registry")), RootKey::HKEY_CLASSES_ROOT);
        QVERIFY(classes.OpenKey(QStringLiteral("CLSID\\") + QString::fromLatin1(TWindowChrome::Yahoo.classId), true));
        classes.WriteString(QString(), QStringLiteral("Yahoo! Toolbar"));
        // The entries are not re-enabled on their own; SetUpToolbars must run again to read the
        // new key.
        w->Chrome->SetUpToolbars();
        QVERIFY(entry("Options", "Yahoo ToolBar")->isEnabled());
        // Switching on through the Tab menu also marks the Options entry, and switching off
        // through Options also clears the Tab mark.
        entry("Tab", "Yahoo Bar")->trigger();
        QVERIFY(w->Chrome->PanelYahoo->isVisible());
        QVERIFY(entry("Options", "Yahoo ToolBar")->isChecked());
        entry("Options", "Yahoo ToolBar")->trigger();
        QVERIFY(!w->Chrome->PanelYahoo->isVisible());
        QVERIFY(!entry("Tab", "Yahoo Bar")->isChecked());
        // Only Yahoo was registered, so Google stays disabled.
        QVERIFY(!entry("Options", " Google ToolBar")->isEnabled());
    }

    void minimiseHidesAndRestoreShows() {
        // Emits the system menu's aboutToShow signal, as opening that menu would, before commands
        // are sent straight to SystemCommand.
        w->Chrome->CaptionBar->SystemMenu()->aboutToShow();
        w->Chrome->SystemCommand(SC_MINIMIZE);
        QVERIFY(!w->isVisible());
        // Lets pending events run; the window must still be hidden afterwards and must not
        // reappear by itself.
        QTest::qWait(0);
        QVERIFY(!w->isVisible());
        w->Chrome->SystemCommand(SC_RESTORE);
        // Restoring may complete asynchronously, hence the retrying check.
        QTRY_VERIFY(w->isVisible());
        // SystemCommand returns false for SC_CLOSE, meaning it does not handle close itself.
        QVERIFY(!w->Chrome->SystemCommand(SC_CLOSE)); // left to the default handling
        // Minimising through the window state directly also hides it, and SC_MAXIMIZE brings it
        // back.
        w->setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY(!w->isVisible());
        w->Chrome->SystemCommand(SC_MAXIMIZE);
        QTRY_VERIFY(w->isVisible());
    }

    void rollUpGoesToTheCornerAndStaysOnTop() {
        // Leaves the maximised state from the previous slot; from (200, 150), a move to (0, 0) can
        // be observed.
        w->showNormal();
        w->move(200, 150);
        // Rolling up moves the window to the top-left corner and keeps it above other windows.
        w->Chrome->CaptionBar->SetRolledUp(true);
        QTRY_COMPARE(w->pos(), QPoint(0, 0));
        QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
        // Qt hides a widget whose window flags change, so visibility is checked after each change
        // of the stay-on-top flag.
        QVERIFY(w->isVisible());
        w->Chrome->CaptionBar->SetRolledUp(false);
        QVERIFY(!(w->windowFlags() & Qt::WindowStaysOnTopHint));
        QVERIFY(w->isVisible());
    }

    // Page commands are reachable from the main menu: Print is enabled, Automatic encoding is
    // marked, Medium text size is disabled as the current size, and offline mode is off.
    void pageCommandsAreWired() {
        QVERIFY(entry("File", "Print...")->isEnabled());
        QVERIFY(entry("View", "Encoding|Automatic")->isChecked());
        QVERIFY(!entry("View", "Text Size|Medium")->isEnabled());
        QVERIFY(!entry("File", "Offline Mode")->isChecked());
        QCOMPARE(w->PageCommands->FontBtn->text(), QStringLiteral("Zoom"));
        // Triggered twice, offline mode ends off, so the window is not left offline.
        entry("File", "Offline Mode")->trigger();
        entry("File", "Offline Mode")->trigger();
        QVERIFY(!entry("File", "Offline Mode")->isChecked());
    }
};

// QTEST_MAIN creates a full application object, which the window and widgets need.
QTEST_MAIN(TestWindowChrome)
#include "test_window_chrome.moc"
