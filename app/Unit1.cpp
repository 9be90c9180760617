/*
 * The main browser window: builds its modules, the two toolbar rows and a splitter holding a side
 * panel and the tab set, then wires the menus, page commands, chrome, search and keys.
 * Construction order matters. Navigation, Menu and Launcher must exist before buildBars uses them,
 * buildBars must create the page buttons that wirePageCommands finds by name, and the "IP" page
 * must exist before attachNetTools. FormCreate runs the start-up steps, and FormShow runs once, on
 * the first show. Closing asks for confirmation and whether every tool can close; FormClose then
 * stops the timer, releases the hot keys and ends every pending wait.
 */
#include "app/Unit1.h"

#include "app/ContactPanel.h"
#include "app/HotKeyPanel.h"
#include "app/MainMenu.h"
#include "app/ToolLauncher.h"
#include "app/WindowChrome.h"
#include "components/skin/CaptionBar.h"
#include "components/skin/TextFit.h"
#include "app/Tools.h"
#include "browser/BrowserKeys.h"
#include "browser/ImageList.h"
#include "browser/InternetOptions.h"
#include "browser/Navigation.h"
#include "browser/OfflineInterceptor.h"
#include "browser/PageCommands.h"
#include "browser/StatusBar.h"
#include "browser/TabSet.h"
#include "components/browser/EmbeddedWB.h"
#include "components/urlhistory/UrlHistory.h"
#include "datamgr/CookiePanel.h"
#include "nettools/NetTools.h"
#include "platform/ConnectionState.h"
#include "platform/DesktopWindows.h"
#include "platform/HotKeys.h"
#include "platform/IniFile.h"
#include "platform/ScreenSaver.h"
#include "platform/TaskbarButton.h"
#include "platform/Wait.h"
#include "search/SearchBox.h"
#include "search/WebServices.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWebEngineProfile>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Milliseconds since the first call, from a clock started lazily on that call. The first caller
// therefore reads about 0, and every reader shares the same origin.
quint64 TickCount() {
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return quint64(clock.elapsed());
}
} // namespace

// Splits seconds into hours, minutes and seconds without zero padding. For 3725: hours 1, minutes
// (3725 - 3600) / 60 = 2, rest 5, giving "1:2:5". Hours keep counting past 24.
QString FormatElapsed(quint32 seconds) {
    const quint32 hours = seconds / 3600;
    const quint32 minutes = (seconds - 3600 * hours) / 60;
    const quint32 rest = seconds - 3600 * hours - 60 * minutes;
    return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes).arg(rest);
}

TfrmQuillmoor::TfrmQuillmoor(TRegistry& reg, TUrlHistory& hist, const QString& exeDir, QWidget* parent)
    : QMainWindow(parent), ExeDir(exeDir), registry(reg), history(hist) {
    setObjectName(QStringLiteral("frmQuillmoor"));
    setWindowTitle(QStringLiteral("Quillmoor v5.10"));
    resize(1028, 600);
    // The settings file sits beside the program; the window owns this pointer and deletes it last
    // in the destructor.
    Ini = new TIniFile(ExeDir + QStringLiteral("/Mail.ini"));

    Tabs = new TTabSet(this);
    StatusBar1 = new TStatusBar(this);
    setStatusBar(StatusBar1);
    // Navigation takes the tab set and the status bar, so both are created first.
    Navigation = new TNavigation(this, *Tabs, *StatusBar1, registry, &history);
    Menu = new TMainMenu(this, new QMenuBar);
    HotKeys = new TGlobalHotKeys(this);
    // The hot-key panel reads and writes the settings file; it stays hidden until the "Quillmoor
    // Keys" button toggles it.
    GroupBox4 = new THotKeyPanel(*Ini, *HotKeys, this);
    GroupBox4->hide();
    Panel14 = new TContactPanel(this);
    Launcher = new TToolLauncher(*Tabs, this);
    // Needs Menu, Navigation, Tabs, Launcher and Ini already built; RegisterTools runs at its end.
    buildBars();

    // Content row: side panel, tab set.
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    PageControl1 = new QTabWidget(splitter);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The side pages are found later by these object names, "IP" by attachNetTools.
    for (const char* name : {"Favorites", "Cookies", "IP"}) {
        auto* page = new QWidget;
        page->setObjectName(QString::fromLatin1(name));
        PageControl1->addTab(page, QString::fromLatin1(name));
    }
    WidthByContents(PageControl1, 209);
    splitter->addWidget(PageControl1);
    splitter->addWidget(Tabs->PageControl);
    // Only the tab set, index 1, takes extra width when the window grows; the side panel keeps its
    // size.
    splitter->setStretchFactor(1, 1);
    splitter->setHandleWidth(3);
    setCentralWidget(splitter);
    PageControl1->hide();
    attachFavorites(splitter);
    // Both floating panels are children of the window, so they are raised above the central widget
    // placed after them.
    GroupBox4->raise();
    Panel14->raise();

    attachNetTools();
    wireMenus();
    wirePageCommands();
    Chrome = new TWindowChrome(*this, *Menu, *Tabs, registry, ExeDir, AdvToolBar3, AdvToolBar2);
    attachSearch();
    // Right-button presses on the tabs go to eventFilter, which selects the tab and opens the tab
    // menu.
    Tabs->PageControl->tabBar()->installEventFilter(this);
    new TBrowserKeys(this, *Tabs, [this](TBrowserKeys::TCommand c) { RunBrowserKey(c, *Tabs, *Navigation, *PageCommands); });

    connect(GroupBox4, &THotKeyPanel::ScreenSaverKey, this, [] { StartScreenSaver(); });
    // The window is shown at once and again after pending events are processed. The deferred call
    // is dropped if the window no longer exists.
    connect(GroupBox4, &THotKeyPanel::ShowKey, this, [this] {
        show();
        QTimer::singleShot(0, this, [this] { show(); });
    });
    connect(GroupBox4, &THotKeyPanel::HideKey, this, [this] {
        hide();
        QTimer::singleShot(0, this, [this] { hide(); });
    });

    // Ticks each second once FormCreate starts it, refreshing the uptime and date in status panel
    // 1.
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TfrmQuillmoor::Timer1Timer);
    attachCookies();
}

// The window's remaining children are deleted afterwards by the QMainWindow destructor.
TfrmQuillmoor::~TfrmQuillmoor() {
    TEmbeddedWB::SetProgramEnding(true);
    // The pages go first, while the modules they report to still exist; the hot-key
    // panel before the settings file it writes to.
    delete centralWidget();
    delete GroupBox4;
    delete Ini;
}

// Builds the navigation row (menu bar, travel buttons, page and tool buttons) and, after a break,
// the address row with the search slot and Exit.
void TfrmQuillmoor::buildBars() {
    AdvToolBar3 = addToolBar(QStringLiteral("Navigation"));
    AdvToolBar3->setObjectName(QStringLiteral("AdvToolBar3"));
    AdvToolBar3->setMovable(false);
    AdvToolBar3->setIconSize(QSize(16, 16));
    AdvToolBar3->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    AdvToolBar3->addWidget(Menu->MainMenu1);
    AdvToolBar3->addSeparator();
    for (QToolButton* b : {Navigation->ToolbtnBack, Navigation->ToolBtnForward, Navigation->ToolBtnStop,
                           Navigation->ToolBtnRefresh})
        AdvToolBar3->addWidget(b);
    // Each button starts disabled with the hint, or its text when there is no hint, as tooltip.
    // Only Open and the keys button are enabled here; wirePageCommands enables Print and Search.
    auto action = [this](const char* name, const QString& text, int image, const QString& hint = {}) {
        auto* a = AdvToolBar3->addAction(TImageList::Icon(image), text);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint.isEmpty() ? text : hint);
        a->setEnabled(false);
        return a;
    };
    // Page buttons show their pictures; the tool buttons keep their captions.
    auto iconOnly = [this](QAction* a) {
        if (auto* b = qobject_cast<QToolButton*>(AdvToolBar3->widgetForAction(a)))
            b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        return a;
    };
    iconOnly(action("ToolBtnSearch", QStringLiteral("Search"), TImageList::Search));
    iconOnly(action("ToolBtnFavorites", QStringLiteral("Favorites"), TImageList::Favorites));
    AdvToolBar3->addWidget(Navigation->HomeBtn);
    iconOnly(action("PrintBtn", QStringLiteral("Print"), TImageList::Print));
    QAction* open = iconOnly(action("OpenBtn", QStringLiteral("Open"), TImageList::Open));
    open->setEnabled(true);
    connect(open, &QAction::triggered, Tabs, &TTabSet::Open1Click);
    // The keys must match the names RegisterTools looks up with buttons.value.
    TToolButtons toolButtons;
    toolButtons.insert(QStringLiteral("FTPbtn"), action("FTPbtn", QStringLiteral("FTP"), TImageList::Ftp));
    toolButtons.insert(QStringLiteral("EmailBtn"),
                       action("EmailBtn", QStringLiteral("Emal"), TImageList::Email, QStringLiteral("Emai")));
    toolButtons.insert(QStringLiteral("RSSbtn"), action("RSSbtn", QStringLiteral("RSS Reader"), TImageList::Rss));
    QAction* keys = action("HotKeyBtn", QStringLiteral("Quillmoor Keys"), TImageList::HotKeys);
    keys->setEnabled(true);
    // Toggles the hot-key panel; a panel just shown is centred in the window and lifted above the
    // content.
    connect(keys, &QAction::triggered, this, [this] {
        GroupBox4->setVisible(!GroupBox4->isVisible());
        if (GroupBox4->isVisible()) {
            CenterInClient(GroupBox4, this);
            GroupBox4->raise();
        }
    });

    // Puts the address bar on a second row below the navigation bar.
    addToolBarBreak();
    AdvToolBar2 = addToolBar(QStringLiteral("Address"));
    AdvToolBar2->setObjectName(QStringLiteral("AdvToolBar2"));
    AdvToolBar2->setMovable(false);
    AdvToolBar2->setIconSize(QSize(16, 16));
    AdvToolBar2->addWidget(Navigation->btnSecurity);
    AdvToolBar2->addWidget(Navigation->NewPageBtn);
    AdvToolBar2->addWidget(Navigation->edURL);
    AdvToolBar2->addWidget(Navigation->btnGo);
    // attachSearch later adds the search box to this slot's layout, with 4 pixels of margin on
    // each side.
    SearchSlot = new QWidget(AdvToolBar2);
    SearchSlot->setObjectName(QStringLiteral("SearchSlot"));
    auto* slotLayout = new QHBoxLayout(SearchSlot);
    slotLayout->setContentsMargins(4, 0, 4, 0);
    AdvToolBar2->addWidget(SearchSlot);
    ExitBtn = new QToolButton(AdvToolBar2);
    ExitBtn->setObjectName(QStringLiteral("ExitBtn"));
    ExitBtn->setText(QStringLiteral("Exit"));
    ExitBtn->setIcon(TImageList::Icon(TImageList::Exit));
    ExitBtn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    SizeByText(ExitBtn, QSize(60, 24));
    connect(ExitBtn, &QToolButton::clicked, this, &TfrmQuillmoor::Exit1Click);
    AdvToolBar2->addWidget(ExitBtn);

    // Runs last so that toolButtons holds all three buttons before the tools are registered.
    RegisterTools(*Launcher, *Menu, toolButtons, TToolServices{registry, *Ini, ExeDir, *Tabs, history});
}

// Creates the connection state and page commands and binds their menu entries and toolbar buttons.
// It must run after buildBars, whose buttons it looks up by name.
void TfrmQuillmoor::wirePageCommands() {
    Connection = new TConnectionState(this);
    // While offline the engine makes no network request.
    TEmbeddedWB::SharedProfile()->setUrlRequestInterceptor(new TOfflineInterceptor(*Connection, this));
    TMainMenu& m = *Menu;
    const QString file = QStringLiteral("File"), edit = QStringLiteral("Edit"), view = QStringLiteral("View");
    TPageCommandEntries entries;
    for (size_t i = 0; i < TPageCommands::Encodings.size(); ++i)
        entries.Encoding[i] = m.Action(view, QStringLiteral("Encoding|") + QString::fromLatin1(TPageCommands::Encodings[i].caption));
    for (size_t level = 0; level < TPageCommands::TextSizeCaptions.size(); ++level)
        entries.TextSize[level] =
            m.Action(view, QStringLiteral("Text Size|") + QString::fromLatin1(TPageCommands::TextSizeCaptions[level]));
    entries.TextSizeMenu = m.Menu(QStringLiteral("View|Text Size"));
    entries.OfflineMode1 = m.Action(file, QStringLiteral("Offline Mode"));
    entries.DesignMode1 = m.Action(view, QStringLiteral("Design Mode (beta)"));
    TPageCommandHost host;
    // The page commands reach the window only through these callbacks: the active browser, opening
    // a tab and the Internet Options dialog.
    host.ActiveBrowser = [this] { return ActiveBrowser(); };
    host.OpenInNewTab = [this](const QString& address) { Tabs->OpenInNewTab(address); };
    host.ShowInternetOptions = [this] { InternetOptions1Click(); };
    PageCommands = new TPageCommands(host, *Connection, entries, this);
    TPageCommands* p = PageCommands;
    m.Wire(file, QStringLiteral("Save As..."), [p] { p->SaveAs1Click(); });
    m.Wire(file, QStringLiteral("Print..."), [p] { p->Print1Click(); });
    m.Wire(file, QStringLiteral("Print Preview"), [p] { p->PrintPreview1Click(); });
    m.Wire(file, QStringLiteral("Page Setup"), [p] { p->PageSetup1Click(); });
    m.Wire(file, QStringLiteral("Properties"), [p] { p->Properties1Click(); });
    m.Wire(edit, QStringLiteral("Cut"), [p] { p->Cut1Click(); });
    m.Wire(edit, QStringLiteral("Copy"), [p] { p->Copy1Click(); });
    m.Wire(edit, QStringLiteral("Paste"), [p] { p->Paste1Click(); });
    m.Wire(edit, QStringLiteral("Select All"), [p] { p->SelectAll1Click(); });
    m.Wire(edit, QStringLiteral("Search (Current Page)..."), [p] { p->Search1Click(); });
    m.Wire(view, QStringLiteral("Source Code"), [p] { p->ViewSource1Click(); });
    m.Wire(QStringLiteral("Tools"), QStringLiteral("Internet Options..."), [p] { p->InternetOptions1Click(); });
    for (const char* name : {"PrintBtn", "ToolBtnSearch"}) {
        // findChild depends on buildBars having created the action; a null result would fail on
        // the next line.
        QAction* button = findChild<QAction*>(QString::fromLatin1(name));
        button->setEnabled(true);
        // The first letter picks the handler: "PrintBtn" gets PrintBtnClick, anything else
        // ToolBtnSearchClick.
        connect(button, &QAction::triggered, p, name[0] == 'P' ? &TPageCommands::PrintBtnClick : &TPageCommands::ToolBtnSearchClick);
    }
    // The zoom drop-down lives in status panel 0.
    SizeByText(p->FontBtn, QSize(75, 19));
    StatusBar1->HostInPanel(0, p->FontBtn);
}

// Opens the Internet Options dialog modally, giving it the registry, the shared profile and
// callbacks for the current page, the popup setting and clearing the history.
void TfrmQuillmoor::InternetOptions1Click() {
    TInternetOptionsHost host;
    host.Registry = &registry;
    host.Profile = TEmbeddedWB::SharedProfile();
    host.CurrentPage = [this] {
        TEmbeddedWB* b = ActiveBrowser();
        // With no active browser the current page is an empty string.
        return b ? b->LocationURL() : QString();
    };
    host.PopupsAllowed = [this] { return Tabs->PopupsAllowed; };
    host.SetPopupsAllowed = [this](bool allow) {
        // AllowPopUp1Click toggles rather than sets, so it is called only when the wanted state
        // differs. Calling it for an equal state would flip the setting away from the wanted one.
        if (allow != Tabs->PopupsAllowed)
            AllowPopUp1Click();
    };
    host.ClearHistory = [this] { history.Clear(); };
    TInternetOptionsDialog dialog(host, this);
    dialog.exec();
}

void TfrmQuillmoor::wireMenus() {
    TMainMenu& m = *Menu;
    const QString file = QStringLiteral("File"), edit = QStringLiteral("Edit"), tab = QStringLiteral("Tab"),
                  help = QStringLiteral("Help");
    m.Wire(file, QStringLiteral("New"), [this] { Tabs->NewTabBlankClick(); });
    m.Wire(file, QStringLiteral("Open..."), [this] { Tabs->Open1Click(); });
    m.Wire(file, QStringLiteral("Exit"), [this] { Exit1Click(); });
    m.Wire(edit, QStringLiteral("Allow PopUp"), [this] {
        // The entry has toggled itself already; the command toggles from the old state.
        QAction* a = Menu->Action(QStringLiteral("Edit"), QStringLiteral("Allow PopUp"));
        // Example: the entry was unchecked and the click checked it; this unchecks it again, and
        // AllowPopUp1Click then computes allow = true and checks both entries.
        a->setChecked(!a->isChecked());
        AllowPopUp1Click();
    });
    m.Wire(tab, QStringLiteral("Allow PopUp"), [this] { AllowPopUp2Click(); });
    m.Wire(tab, QStringLiteral("Close Tab"), [this] { Tabs->CloseTab1Click(); });
    m.Wire(tab, QStringLiteral("Copy Tab"), [this] { Tabs->DuplicateTab1Click(); });
    m.Wire(tab, QStringLiteral("Open"), [this] { Tabs->Open1Click(); });
    m.Wire(tab, QStringLiteral("New Page"), [this] { Navigation->NewPageBtnClick(); });
    m.Wire(tab, QStringLiteral("Home"), [this] { Navigation->HomeBtnClick(); });
    // The menu entry triggers the toolbar action, so both share one toggle of the hot-key panel.
    m.Wire(tab, QStringLiteral("Quillmoor Keys"), [this] { findChild<QAction*>(QStringLiteral("HotKeyBtn"))->trigger(); });
    m.Wire(help, QStringLiteral("Register"), [this] { Register1Click(); });
}

// The search box in SearchSlot; the quick-link menus under Options; "Send Link of
// Current Page" under Tools.
void TfrmQuillmoor::attachSearch() {
    // The search box finds the page to act on through the active-browser callback and lives inside
    // SearchSlot.
    SearchBox = new search::TSearchBox(search::InitSearchEndpoints(), {[this] { return ActiveBrowser(); }},
                                       SearchSlot);
    SearchSlot->layout()->addWidget(SearchBox);

    search::TWebServicesHost host;
    host.ActiveBrowser = [this] { return ActiveBrowser(); };
    host.OpenInNewTab = [this](const QString& address) { return Tabs->OpenInNewTab(address); };
    host.AddressText = [this] { return Navigation->edURL->currentText(); };
    WebServices = new search::TWebServices(search::LoadQuickLinks(), search::LoadTranslations(), host, this);
    QList<QMenu*> subMenus;
    // Each quick-link menu gets a new submenu under its Options entry. The submenus are collected
    // in the order of Menus(), which FillMenus relies on to fill them.
    for (const search::TQuickLinkMenu& m : WebServices->Menus()) {
        QAction* entry = Menu->Action(QStringLiteral("Options"), m.Caption);
        auto* sub = new QMenu(this);
        sub->setObjectName(m.Caption);
        entry->setMenu(sub);
        entry->setEnabled(true);
        subMenus << sub;
    }
    WebServices->FillMenus(subMenus);
    Menu->Wire(QStringLiteral("Tools"), QStringLiteral("Send Link of Current Page"),
               [this] { WebServices->SendLinkofCurrentPage1Click(); });
}

TEmbeddedWB* TfrmQuillmoor::ActiveBrowser() const { return Tabs->ActiveBrowser(); }
QString TfrmQuillmoor::DocumentTitle() { return Navigation->DocumentTitle(); }

// Start-up steps: the first browser becomes current with no back, forward or title. Then the hot
// keys are loaded, the uptime clock starts, the side panel opens on Favorites and the network
// tools are prepared.
void TfrmQuillmoor::FormCreate() {
    Tabs->CurrentBrowser = Tabs->WebBrowser1;
    Tabs->WebBrowser1->ForwardEnabled = false;
    Tabs->WebBrowser1->BackEnabled = false;
    Tabs->WebBrowser1->TabTitle.clear();
    GroupBox4->LoadAndRegister();
    // Taken before the first Timer1Timer call, so the uptime starts near "0:0:0".
    StartTick = TickCount();
    Timer1->start();
    // Fills the status panel at once instead of after the first one-second tick.
    Timer1Timer();
    QDir().mkpath(ExeDir + QStringLiteral("/Screen")); // failure is not fatal
    Navigation->btnGoClick();
    CookiePanel->CookBtnClick();
    PageControl1->setCurrentIndex(0);
    NetTools->Prepare();
}

void TfrmQuillmoor::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The shown flag makes FormShow run only on the first show, not on later shows after hiding.
    if (!shown) {
        shown = true;
        FormShow();
    }
}

void TfrmQuillmoor::FormShow() {
    HideTaskbarButton(this);
    if (QWidget* tab = Tabs->PageControl->currentWidget())
        Tabs->SetTabCaption(tab, windowTitle());
    PageControl1->hide();
    Navigation->IETravelLog1.SetEmbeddedWB(Tabs->WebBrowser1);
    Chrome->SetUpToolbars();
    // The call toggles, so after the first show popups are allowed exactly when the Edit entry was
    // unchecked.
    AllowPopUp1Click();
    // A frameless window is maximised by the window manager if there is one; without one
    // it is given the screen's work area directly (a geometry set under a manager would
    // undo its maximising).
    QTimer::singleShot(0, this, [this] {
        // Deferred with a zero timer so the check sees the geometry after the show has been
        // handled.
        if (isMaximized() && !TDesktopWindows::WindowManagerRunning() && screen() &&
            geometry() != screen()->availableGeometry())
            setGeometry(screen()->availableGeometry());
    });
}

// Toggles popups from the Edit entry's check and sets both menu entries and the tab set to the new
// state, so all three agree afterwards.
void TfrmQuillmoor::AllowPopUp1Click() {
    QAction* editEntry = Menu->Action(QStringLiteral("Edit"), QStringLiteral("Allow PopUp"));
    QAction* tabEntry = Menu->Action(QStringLiteral("Tab"), QStringLiteral("Allow PopUp"));
    const bool allow = !editEntry->isChecked();
    editEntry->setChecked(allow);
    tabEntry->setChecked(allow);
    Tabs->PopupsAllowed = allow;
}

// Example: the tab entry is now checked, so allow = true. The Edit entry is set unchecked, and
// AllowPopUp1Click flips it back to checked, giving true everywhere.
void TfrmQuillmoor::AllowPopUp2Click() {
    // The tab entry has toggled itself; the Edit entry follows it to the same state.
    QAction* editEntry = Menu->Action(QStringLiteral("Edit"), QStringLiteral("Allow PopUp"));
    QAction* tabEntry = Menu->Action(QStringLiteral("Tab"), QStringLiteral("Allow PopUp"));
    const bool allow = tabEntry->isChecked();
    Tabs->PopupsAllowed = allow;
    editEntry->setChecked(!allow);
    AllowPopUp1Click();
}

// Both tick counts are cut to whole seconds before subtracting. Start 1999 ms and now 3001 ms give
// 3 - 1 = 2, though only 1.002 s passed.
void TfrmQuillmoor::Timer1Timer() {
    const quint32 seconds = quint32(TickCount() / 1000 - StartTick / 1000);
    // Panel 1 shows the uptime, three spaces, then today's date in the locale's short format.
    StatusBar1->SetPanelText(1, FormatElapsed(seconds) + QStringLiteral("   ") +
                                    QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
}

// Shows the contact panel centred in the window and above the content.
void TfrmQuillmoor::Register1Click() {
    Panel14->show();
    CenterInClient(Panel14, this);
    Panel14->raise();
}

void TfrmQuillmoor::Exit1Click() { close(); }

void TfrmQuillmoor::closeEvent(QCloseEvent* event) {
    // Once FormClose has run, any further close is accepted without asking again.
    if (closed) {
        event->accept();
        return;
    }
    // When ConfirmExit is set its answer replaces the question box. Only Yes continues; No, Cancel
    // and a closed box keep the window open.
    const int answer = ConfirmExit ? ConfirmExit()
                                   : QMessageBox::question(this, QStringLiteral("Yes or No?"),
                                                           QStringLiteral("Are you sure to Exit?"),
                                                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // A tool busy with work (a grab) refuses, and then the program stays.
    if (answer != QMessageBox::Yes || !Launcher->CanCloseAll()) {
        // The tools are asked only after a Yes, because the || stops early on any other answer.
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TfrmQuillmoor::changeEvent(QEvent* event) {
    // Minimising hides the window completely: it never becomes an icon or a taskbar button.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) {
        // The minimised bit is cleared first so the window state never stays minimised.
        setWindowState(windowState() & ~Qt::WindowMinimized);
        Chrome->SystemCommand(SC_MINIMIZE);
    }
    QMainWindow::changeEvent(event);
}

// Marks the window closed first, so later close events pass straight through in closeEvent.
void TfrmQuillmoor::FormClose() {
    closed = true;
    Timer1->stop();
    // Releases the global hot keys the panel registered in FormCreate.
    GroupBox4->Release();
    TEmbeddedWB::SetProgramEnding(true);
    // Every wait still running (a page, a log-on, a transfer) ends now.
    TWait::EndProgram();
}

// Selects the tab under the press without the usual switch handling and sets up the tab menu. The
// first tab and the tabs of the Email and URL History tools cannot be closed. "Copy Tab" is
// enabled only for a tab that holds a browser.
void TfrmQuillmoor::PageControlMouseDown(int index, const QPoint& globalPos, bool showMenu) {
    QWidget* tab = Tabs->PageControl->widget(index);
    // An index without a page, such as -1, does nothing.
    if (!tab)
        return;
    Tabs->SelectTabSilently(tab);
    const TToolLauncher::Tool* mail = Launcher->Find(QStringLiteral("Email"));
    const TToolLauncher::Tool* urls = Launcher->Find(QStringLiteral("URL History"));
    const bool fixed = Tabs->IsFirstTab(tab) || (mail && mail->Tab == tab) || (urls && urls->Tab == tab);
    Menu->Action(QStringLiteral("Tab"), QStringLiteral("Close Tab"))->setEnabled(!fixed);
    Menu->Action(QStringLiteral("Tab"), QStringLiteral("Copy Tab"))->setEnabled(TTabSet::BrowserOf(tab) != nullptr);
    if (showMenu)
        Menu->PCPopup->popup(globalPos);
}

bool TfrmQuillmoor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Tabs->PageControl->tabBar() && event->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(event);
        // Right presses are always consumed, even outside any tab, so the tab bar never reacts to
        // them; other presses pass on.
        if (me->button() == Qt::RightButton) {
            const int index = Tabs->PageControl->tabBar()->tabAt(me->position().toPoint());
            if (index >= 0)
                PageControlMouseDown(index, me->globalPosition().toPoint());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// The network tools fill the side panel's "IP" page.
void TfrmQuillmoor::attachNetTools() {
    QWidget* page = PageControl1->findChild<QWidget*>(QStringLiteral("IP"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    NetTools = new nettools::TNetTools(page);
    layout->addWidget(NetTools);
}
