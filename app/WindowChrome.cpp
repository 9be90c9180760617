/*
 * Gives the main window its skinned frame and the commands that change how it looks. The
 * constructor swaps the window manager's frame for a caption bar driven by the skin engine, sends
 * that bar's system commands through SystemCommand, and wires the View skin entries, the "Main
 * Menu" and "Status Bar" switches and the Google and Yahoo toolbar entries to the handlers below.
 * Each toolbar has three checkable entries, in the bars' context menu tbMenu, in Options and in
 * Tab, which are kept in step. SetUpToolbars enables them from the registry, and ToolbarClick
 * shows or hides each toolbar's own dock row. Several handlers first undo the automatic toggle of
 * a checkable action and then apply their own inversion.
 */
#include "app/WindowChrome.h"

#include "app/FrameResizer.h"
#include "app/MainMenu.h"
#include "platform/ProgramIcon.h"
#include "browser/TabSet.h"
#include "components/skin/CaptionBar.h"
#include "components/skin/SkinEngine.h"
#include "platform/Paths.h"
#include "platform/Registry.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

// Index 0 is the skin in use at start. The constructor disables its entry, and Default1Click takes
// an index into this array, so the order of the entries matters.
const std::array<TWindowChrome::Skin, 5> TWindowChrome::Skins{{{"Default", "Option.skn"},
                                                               {"Chrome", "Chrome.skn"},
                                                               {"Energy Blue", "Energy_Blue.skn"},
                                                               {"Lite Media", "LiteMedia.skn"},
                                                               {"Futurist", "Futurist_Blue.skn"}}};
const TWindowChrome::WebToolbar TWindowChrome::Google{"{2318C2B1-4965-11d4-9B18-009027A5CD4F}", "Google ToolBar",
                                                      " Google ToolBar", " Google Bar"};
const TWindowChrome::WebToolbar TWindowChrome::Yahoo{"{EF99BD32-C1FB-11D2-892F-0090271D4F88}", "Yahoo ToolBar",
                                                     "Yahoo ToolBar", "Yahoo Bar"};

TWindowChrome::TWindowChrome(QMainWindow& w, TMainMenu& m, TTabSet& t, TRegistry& reg, const QString& dir,
                             QToolBar* navigation, QToolBar* address)
    : QObject(&w), window(w), menu(m), tabs(t), registry(reg), exeDir(dir), navigationBar(navigation) {
    // The skin draws the frame: no window-manager decorations, our own caption bar.
    window.setWindowFlag(Qt::FramelessWindowHint, true);
    // Without the window manager's frame the edges and corners still resize the window.
    new TFrameResizer(&window);
    new TKeepMaximized(&window);
    window.setWindowIcon(ProgramIcon());
    bsBusinessSkinForm1 = new TSkinEngine(this);
    CaptionBar = new TCaptionBar(&window);
    CaptionBar->SetCaption(bsBusinessSkinForm1->Current().Caption);
    CaptionBar->SetSystemMenuItems(menu.PCPopup);
    window.setMenuWidget(CaptionBar);
    bsBusinessSkinForm1->SetForm(&window);
    connect(bsBusinessSkinForm1, &TSkinEngine::SkinChanged, this,
            [this] { CaptionBar->SetCaption(bsBusinessSkinForm1->Current().Caption); });
    connect(CaptionBar, &TCaptionBar::SystemCommand, this, [this](int command) {
        // SystemCommand handles minimize, maximize and restore. Of the other commands only a close
        // does anything here: it closes the window.
        if (!SystemCommand(command) && command == SC_CLOSE)
            window.close();
    });
    connect(CaptionBar, &TCaptionBar::ChangeRollUpState, this, &TWindowChrome::bsBusinessSkinForm1ChangeRollUpState);

    for (size_t i = 0; i < Skins.size(); ++i) {
        QAction* a = menu.Wire(QStringLiteral("View"), QStringLiteral("Skins|") + QString::fromLatin1(Skins[i].caption),
                               [this, i] { Default1Click(int(i)); });
        a->setEnabled(i != 0); // "Default" is in use at start
    }

    // The toolbar menu: context menu of the bars.
    tbMenu = new QMenu(&window);
    tbMenu->setObjectName(QStringLiteral("tbMenu"));
    // Both entries start disabled, and SetUpToolbars enables one only when its class id is
    // registered. Their object names let toolbarEntries find them again.
    for (const WebToolbar* bar : {&Yahoo, &Google}) {
        QAction* a = tbMenu->addAction(QString::fromLatin1(bar->toolbarMenuEntry));
        a->setObjectName(QString::fromLatin1(bar->toolbarMenuEntry));
        a->setCheckable(true);
        a->setEnabled(false);
    }
    HideMenu1 = tbMenu->addAction(QStringLiteral("Main Menu"));
    HideMenu1->setObjectName(QStringLiteral("HideMenu1"));
    HideMenu1->setCheckable(true);
    HideMenu1->setChecked(true);
    connect(HideMenu1, &QAction::triggered, this, [this] {
        // The Options and Tab entries reach this handler through trigger(), which also toggles
        // HideMenu1 first, so every path enters HideMenu1Click with the mark it had before the
        // click.
        HideMenu1->setChecked(!HideMenu1->isChecked()); // the command inverts from the old state
        HideMenu1Click();
    });
    for (QToolBar* bar : {navigation, address}) {
        bar->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(bar, &QWidget::customContextMenuRequested, this, [this, bar](const QPoint& at) { tbMenu->popup(bar->mapToGlobal(at)); });
    }
    for (const QString& where : {QStringLiteral("Options"), QStringLiteral("Tab")}) {
        QAction* a = menu.Wire(where, QStringLiteral("Main Menu"), [this] { HideMenu1->trigger(); });
        a->setChecked(true);
    }
    QAction* status = menu.Wire(QStringLiteral("Options"), QStringLiteral("Status Bar"), [this] { StatusBarClick(); });
    status->setChecked(true);

    // Each break starts a new toolbar row, so the Google and Yahoo docks get rows of their own
    // below the existing bars.
    window.addToolBarBreak();
    PanelGoogle = window.addToolBar(QStringLiteral("Google"));
    PanelGoogle->setObjectName(QStringLiteral("PanelGoogle"));
    window.addToolBarBreak();
    PanelYahoo = window.addToolBar(QStringLiteral("Yahoo"));
    PanelYahoo->setObjectName(QStringLiteral("PanelYahoo"));
    for (QToolBar* dock : {PanelGoogle, PanelYahoo}) {
        dock->setMovable(false);
        dock->hide();
        dock->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(dock, &QWidget::customContextMenuRequested, this, [this, dock](const QPoint& at) { tbMenu->popup(dock->mapToGlobal(at)); });
    }
    for (bool google : {true, false})
        for (QAction* entry : toolbarEntries(google ? Google : Yahoo)) {
            entry->setCheckable(true);
            entry->setEnabled(false);
            connect(entry, &QAction::triggered, this, [this, google, entry] { ToolbarClick(google, entry); });
        }
}

void TWindowChrome::Default1Click(int skin) {
    // Only the chosen skin's entry ends up disabled. For example, choosing 2 (Energy Blue)
    // re-enables Default and disables Energy Blue.
    for (size_t i = 0; i < Skins.size(); ++i)
        menu.Action(QStringLiteral("View"), QStringLiteral("Skins|") + QString::fromLatin1(Skins[i].caption))
            ->setEnabled(int(i) != skin);
    // A missing or empty file keeps the skin in use.
    bsBusinessSkinForm1->LoadFromFile(ResourceFile(QString::fromLatin1(Skins[size_t(skin)].file), exeDir));
}

void TWindowChrome::HideMenu1Click() {
    // With the mark back at its old state, shown is its inverse. A checked "Main Menu" (bar
    // visible) gives shown false, which hides the navigation bar, and the Options and Tab copies
    // follow.
    const bool shown = !HideMenu1->isChecked();
    HideMenu1->setChecked(shown);
    navigationBar->setVisible(shown);
    menu.Action(QStringLiteral("Options"), QStringLiteral("Main Menu"))->setChecked(shown);
    menu.Action(QStringLiteral("Tab"), QStringLiteral("Main Menu"))->setChecked(shown);
}

void TWindowChrome::StatusBarClick() {
    // The entry's own click has inverted its mark already.
    window.statusBar()->setVisible(menu.Action(QStringLiteral("Options"), QStringLiteral("Status Bar"))->isChecked());
}

std::array<QAction*, 3> TWindowChrome::toolbarEntries(const WebToolbar& bar) const {
    return {tbMenu->findChild<QAction*>(QString::fromLatin1(bar.toolbarMenuEntry)),
            menu.Action(QStringLiteral("Options"), QString::fromLatin1(bar.optionsEntry)),
            menu.Action(QStringLiteral("Tab"), QString::fromLatin1(bar.tabEntry))};
}

bool TWindowChrome::ClassIdRegistered(const QString& classId) const {
    // Working on a copy leaves the root key of the shared registry unchanged.
    TRegistry classes = registry;
    classes.SetRootKey(RootKey::HKEY_CLASSES_ROOT);
    return classes.OpenKeyReadOnly(QStringLiteral("\\CLSID\\") + classId);
}

void TWindowChrome::hostToolbar(bool google) {
    // The registered toolbar is named by its class id's default value; its host sits in
    // the dock, attached to the browser of the first tab.
    const WebToolbar& bar = google ? Google : Yahoo;
    QToolBar* dock = google ? PanelGoogle : PanelYahoo;
    TRegistry classes = registry;
    classes.SetRootKey(RootKey::HKEY_CLASSES_ROOT);
    QString name = QString::fromLatin1(bar.toolbarMenuEntry);
    // The default value (an empty value name) replaces the fallback caption only when the key
    // opens and the value is non-empty.
    if (classes.OpenKeyReadOnly(QStringLiteral("\\CLSID\\") + QString::fromLatin1(bar.classId)) &&
        !classes.ReadString(QString()).isEmpty())
        name = classes.ReadString(QString());
    auto* host = new QLabel(name, dock);
    dock->addWidget(host);
    (google ? GoogleToolBarHost : YahooToolBarHost) = host;
}

void TWindowChrome::SetUpToolbars() {
    for (bool google : {true, false}) {
        const WebToolbar& bar = google ? Google : Yahoo;
        (google ? GoogleToolBarHost : YahooToolBarHost) = nullptr;
        (google ? PanelGoogle : PanelYahoo)->hide();
        const auto entries = toolbarEntries(bar);
        const bool registered = ClassIdRegistered(QString::fromLatin1(bar.classId));
        // Only the tbMenu entry follows registration both ways. The Options and Tab entries are
        // only ever enabled here, never disabled.
        entries[0]->setEnabled(registered);
        if (registered) {
            hostToolbar(google);
            entries[0]->setChecked(false);
            entries[1]->setEnabled(true);
            entries[2]->setEnabled(true);
        }
    }
}

void TWindowChrome::ToolbarClick(bool google, QAction* entry) {
    const auto entries = toolbarEntries(google ? Google : Yahoo);
    // Restoring the pre-click mark makes wasMarked the current state: marked means the toolbar is
    // on and this click turns it off.
    const bool wasMarked = !entry->isChecked(); // the click toggled it
    entry->setChecked(wasMarked);
    // A toolbar that had no registered class id at SetUpToolbars gets no host, so the click only
    // undoes its own toggle.
    if (!(google ? GoogleToolBarHost : YahooToolBarHost))
        return;
    QToolBar* dock = google ? PanelGoogle : PanelYahoo;
    if (wasMarked) {
        dock->hide();
        for (QAction* a : entries)
            a->setChecked(false);
    } else {
        for (QAction* a : entries)
            a->setChecked(true);
        dock->show();
        // The first tab is selected before hostToolbar runs, because the new host is built for
        // that tab's browser.
        tabs.SelectTabSilently(tabs.PageControl->widget(0));
        hostToolbar(google);
    }
}

void TWindowChrome::showAndAgain(void (QWidget::*how)()) {
    (window.*how)();
    // The same call is made again on the next pass of the event loop, after the events already
    // queued have been handled.
    QTimer::singleShot(0, &window, [this, how] { (window.*how)(); });
}

bool TWindowChrome::SystemCommand(int command) {
    // The low four bits are cleared so that a command carrying extra bits, such as SC_MAXIMIZE
    // plus 2, still matches its case.
    switch (command & 0xFFF0) {
    case SC_MINIMIZE:
        // Minimizing hides the window rather than iconifying it.
        showAndAgain(&QWidget::hide);
        return true;
    case SC_MAXIMIZE:
        showAndAgain(&QWidget::showMaximized);
        return true;
    case SC_RESTORE:
        showAndAgain(&QWidget::showNormal);
        return true;
    default:
        return false;
    }
}

void TWindowChrome::bsBusinessSkinForm1ChangeRollUpState(bool rolledUp) {
    // With no screen, the default QRect's top-left, (0,0), is used.
    const QRect screen = window.screen() ? window.screen()->geometry() : QRect();
    window.move(screen.topLeft());
    // The window stays above the others only while it is rolled up. Unrolling clears the flag.
    window.setWindowFlag(Qt::WindowStaysOnTopHint, rolledUp);
    window.show(); // changing the flags hides the window
}
