#include "browser/Navigation.h"

#include "browser/Downloads.h"
#include "browser/ImageList.h"
#include "browser/StatusBar.h"
#include "browser/TabSet.h"
#include "browser/TypedUrls.h"
#include "components/browser/EmbeddedWB.h"
#include "components/urlhistory/UrlHistory.h"
#include "platform/Sound.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStringListModel>
#include <QTabWidget>
#include <QToolButton>

#include <memory>

const QString TNavigation::PopupBlockedText = QStringLiteral("PopUp are blocked, go to Edit menu to allow popups.");

namespace {
const QString BuiltInStartPage = QStringLiteral("qrc:/browser/start.html");
// The last title or status text each browser reported, shown again when its tab comes to front.
const char* const LastStatusProperty = "quillmoorLastStatus";
const char* const LastProgressProperty = "quillmoorLastProgress";
const QString PopupSound = QStringLiteral("c:\\windows\\media\\Windows Pop-up Blocked.wav");

QToolButton* Button(QWidget* parent, const char* name, const QString& text, int image) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(text);
    b->setIcon(TImageList::Icon(image));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    return b;
}

} // namespace

TNavigation::TNavigation(QWidget* w, TTabSet& t, TStatusBar& s, TRegistry& r, TUrlHistory* h)
    : QObject(w), window(w), tabs(t), statusBar(s), registry(r), history(h), typed(new TTypedUrls(r)) {
    Downloads = new TDownloads(w);
    ToolbtnBack = Button(w, "ToolbtnBack", QStringLiteral("Back"), TImageList::Back);
    ToolBtnForward = Button(w, "ToolBtnForward", QStringLiteral("Forward"), TImageList::Forward);
    ToolBtnStop = Button(w, "ToolBtnStop", QStringLiteral("Stop"), TImageList::Stop);
    ToolBtnRefresh = Button(w, "ToolBtnRefresh", QStringLiteral("Refresh"), TImageList::Refresh);
    HomeBtn = Button(w, "HomeBtn", QStringLiteral("Home"), TImageList::Home);
    // The navigation buttons show their pictures only (captions as hints), so the bar
    // with the main menu fits the window.
    for (QToolButton* b : {ToolbtnBack, ToolBtnForward, ToolBtnStop, ToolBtnRefresh, HomeBtn})
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    btnSecurity = Button(w, "btnSecurity", QString(), TImageList::Secure);
    btnSecurity->setToolTip(QStringLiteral("Security Level"));
    btnSecurity->setToolButtonStyle(Qt::ToolButtonIconOnly);
    NewPageBtn = Button(w, "NewPageBtn", QStringLiteral("New Page"), TImageList::NewPage);
    btnGo = new QPushButton(TImageList::Icon(TImageList::Go), QStringLiteral("Go"), w);
    btnGo->setObjectName(QStringLiteral("btnGo"));

    // Back and Forward each drop down the travel log's entries on their side.
    for (QToolButton* b : {ToolbtnBack, ToolBtnForward}) {
        auto* menu = new QMenu(b);
        const bool back = b == ToolbtnBack;
        b->setPopupMode(QToolButton::MenuButtonPopup);
        b->setMenu(menu);
        connect(menu, &QMenu::aboutToShow, this, [this, menu, back] {
            PopupMenu1 = menu;
            FillTravelMenu(back);
        });
    }
    PopupMenu1 = ToolbtnBack->menu();
    ToolBtnForward->setEnabled(false);
    ToolBtnStop->setEnabled(false);

    edURL = new QComboBox(w);
    edURL->setObjectName(QStringLiteral("edURL"));
    edURL->setEditable(true);
    edURL->setInsertPolicy(QComboBox::NoInsert);
    edURL->setMaxVisibleItems(TTypedUrls::MaxCount);
    edURL->setMinimumWidth(250);
    edURL->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    edURL->setCompleter(nullptr); // no in-line completion; suggestions come in a drop-down
    completions = new QStringListModel(this);
    completer = new QCompleter(completions, this);
    completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setWidget(edURL->lineEdit());
    connect(edURL->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        completions->setStringList(Completions(text));
        if (completions->rowCount() > 0) {
            completer->complete();
            // No suggestion is picked until the user moves into the list: Enter sends the
            // text as typed (the completer would otherwise take its first row).
            completer->popup()->setCurrentIndex(QModelIndex());
        } else
            completer->popup()->hide();
    });
    // One key press can raise several of these (the suggestion list's choice, the line's
    // Enter, the list's own match of the text): they ask once, and the address is sent
    // when the key's handling is over.
    connect(completer, qOverload<const QString&>(&QCompleter::activated), this, [this](const QString& text) {
        edURL->setEditText(text);
        requestUrlSelected();
    });
    connect(edURL->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (completer->popup()->isVisible())
            completer->popup()->hide();
        if (!edURL->currentText().trimmed().isEmpty())
            requestUrlSelected();
    });
    // Only an entry picked from the list counts; the box also reports "activated" when the
    // line loses the focus holding the text of an entry, which is no request to go.
    edURL->view()->window()->installEventFilter(this);
    connect(edURL, qOverload<int>(&QComboBox::activated), this, [this](int) {
        if (listJustClosed)
            requestUrlSelected();
    });
    ReloadTypedList();
    const QStringList list = typed->Load();
    edURL->setEditText(list.isEmpty() ? QString() : list.first().trimmed());

    connect(btnGo, &QPushButton::clicked, this, &TNavigation::btnGoClick);
    connect(ToolbtnBack, &QToolButton::clicked, this, &TNavigation::ToolbtnBackClick);
    connect(ToolBtnForward, &QToolButton::clicked, this, &TNavigation::ToolBtnForwardClick);
    connect(ToolBtnStop, &QToolButton::clicked, this, &TNavigation::ToolBtnStopClick);
    connect(ToolBtnRefresh, &QToolButton::clicked, this,
            [this] { ToolBtnRefreshClick(QApplication::keyboardModifiers() & Qt::ControlModifier); });
    connect(HomeBtn, &QToolButton::clicked, this, &TNavigation::HomeBtnClick);
    connect(NewPageBtn, &QToolButton::clicked, this, &TNavigation::NewPageBtnClick);

    connect(&tabs, &TTabSet::PageControlChange, this, &TNavigation::PageControlChange);
    connect(&tabs, &TTabSet::PopupBlocked, this, &TNavigation::PopupBlocked);
    connect(&tabs, &TTabSet::BrowserCreated, this, &TNavigation::ConnectBrowser);
    ConnectBrowser(tabs.WebBrowser1, true);
    IETravelLog1.SetEmbeddedWB(tabs.WebBrowser1);
}

TNavigation::~TNavigation() { delete typed; }

QWidget* TNavigation::tabOf(TEmbeddedWB* wb) const {
    for (int i = 0; i < tabs.PageControl->count(); ++i)
        if (TTabSet::BrowserOf(tabs.PageControl->widget(i)) == wb)
            return tabs.PageControl->widget(i);
    return nullptr;
}

bool TNavigation::isActive(TEmbeddedWB* wb) const { return wb && wb == tabs.ActiveBrowser(); }

void TNavigation::ConnectBrowser(TEmbeddedWB* wb, bool firstTab) {
    connect(wb, &TEmbeddedWB::StatusTextChange, this, [this, wb](const QString& t) { statusTextChange(wb, t); });
    connect(wb, &TEmbeddedWB::ProgressChange, this, [this, wb](int p, int m) { progressChange(wb, p, m); });
    connect(wb, &TEmbeddedWB::TitleChange, this, [this, wb](const QString& t) { titleChange(wb, t); });
    connect(wb, &TEmbeddedWB::CommandStateChange, this, [this, wb](int c, bool e) { commandStateChange(wb, c, e); });
    connect(wb, &TEmbeddedWB::DownloadBegin, this, &TNavigation::UpdateStopButton);
    connect(wb, &TEmbeddedWB::DownloadComplete, this, [this, wb] { downloadComplete(wb); });
    connect(wb, &TEmbeddedWB::DocumentComplete, this, [this, wb](bool top, const QUrl&) { documentComplete(wb, top); });
    connect(wb, &TEmbeddedWB::SetSecureLockIcon, this, [this, wb](int level) { setSecureLockIcon(wb, level); });
    connect(wb, &TEmbeddedWB::FileDownload, Downloads, &TDownloads::Start);
    // Every tab feeds the URL history.
    if (history) {
        connect(wb, &TEmbeddedWB::NavigateComplete2, this, [this](const QUrl& url) { history->Visit(url.toString()); });
        connect(wb, &TEmbeddedWB::TitleChange, this, [this, wb](const QString& t) {
            if (!t.isEmpty())
                history->SetTitle(wb->LocationURL(), t);
        });
    }
    if (!firstTab)
        return;
    connect(wb, &TEmbeddedWB::BeforeNavigate2, this, [this](const QUrl&, bool, bool&) { ToolBtnStop->setEnabled(true); });
    connect(wb, &TEmbeddedWB::NavigateComplete2, this, [this, wb](const QUrl&) {
        if (isActive(wb))
            ShowAddress(wb->LocationURL());
        ShowSecurityState();
    });
    connect(wb, &TEmbeddedWB::PropertyChange, this, &TNavigation::UpdateStopButton);
    // Script errors of the first tab stop the script and never show a dialog.
    connect(wb, &TEmbeddedWB::ScriptError, this,
            [](int, int, int, const QString&, const QString&, bool& cont, bool& show) {
                cont = false;
                show = false;
            });
}

void TNavigation::btnGoClick() {
    const QString text = edURL->currentText().trimmed();
    if (!text.isEmpty()) {
        if (QPointer<TEmbeddedWB> wb = tabs.ActiveBrowser()) {
            const QPointer<QWidget> before = QApplication::focusWidget();
            wb->Go(text);
            // The page takes the keyboard, unless the user has moved on while it loaded
            // (another tab, another box): a page in a tab behind must not take the keys.
            if (wb && TTabSet::BrowserOf(tabs.PageControl->currentWidget()) == wb &&
                QApplication::focusWidget() == before)
                wb->FocusDocument();
        }
    }
    if (QWidget* tab = tabs.PageControl->currentWidget())
        tabs.SetTabCaption(tab, window->windowTitle());
}

bool TNavigation::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide && watched == edURL->view()->window()) {
        // The list reports its choice right after it closes, in the same turn.
        listJustClosed = true;
        QMetaObject::invokeMethod(this, [this] { listJustClosed = false; }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void TNavigation::ShowAddress(const QString& address) {
    QLineEdit* line = edURL->lineEdit();
    if (line->hasFocus() && line->isModified())
        return; // an address being typed is not replaced under the user's keys
    edURL->setEditText(address);
    if (line->hasFocus())
        line->selectAll(); // typing replaces the address shown
}

void TNavigation::requestUrlSelected() {
    // The text is sent: from now on the pages' addresses may replace it.
    edURL->lineEdit()->setModified(false);
    if (urlSelectedPending)
        return;
    urlSelectedPending = true;
    QMetaObject::invokeMethod(this, [this] {
        urlSelectedPending = false;
        edURLUrlSelected();
    }, Qt::QueuedConnection);
}

void TNavigation::edURLUrlSelected() {
    const QString text = edURL->currentText().trimmed();
    btnGoClick();
    if (!ToolbtnBack->isEnabled())
        ToolbtnBack->setEnabled(true);
    if (text.isEmpty())
        return;
    typed->Add(text);
    ReloadTypedList();
}

void TNavigation::ReloadTypedList() {
    // What the box shows stays as it is, with its selection: the user may be typing in
    // it (this runs when a page sent earlier has finished).
    QLineEdit* line = edURL->lineEdit();
    const QString text = line->text();
    const int cursor = line->cursorPosition();
    const int selectionStart = line->selectionStart();
    const qsizetype selectionLength = line->selectedText().size();
    const bool modified = line->isModified();
    edURL->blockSignals(true);
    edURL->clear();
    edURL->addItems(typed->Load());
    edURL->setCurrentIndex(-1);
    edURL->setEditText(text);
    if (selectionStart >= 0)
        line->setSelection(selectionStart, int(selectionLength));
    else
        line->setCursorPosition(cursor);
    line->setModified(modified);
    edURL->blockSignals(false);
}

QStringList TNavigation::Completions(const QString& text) const {
    return AddressCompletions(text, typed->Load(), history);
}

void TNavigation::ToolbtnBackClick() {
    TEmbeddedWB* wb = tabs.ActiveBrowser();
    if (wb && wb->DocumentLoaded())
        wb->GoBack();
    edURL->update();
}

void TNavigation::ToolBtnForwardClick() {
    TEmbeddedWB* wb = tabs.ActiveBrowser();
    if (wb && wb->DocumentLoaded())
        wb->GoForward();
    edURL->update();
}

void TNavigation::FillTravelMenu(bool back) {
    PopupMenu1 = (back ? ToolbtnBack : ToolBtnForward)->menu();
    TravelMenuItems.clear();
    PopupMenu1->clear();
    IETravelLog1.SetEmbeddedWB(tabs.ActiveBrowser());
    if (!IETravelLog1.Connect())
        return;
    TravelBack = back;
    auto add = [this](const TIETravelLog::Entry& e) {
        const int index = TravelMenuItems.size();
        TravelMenuItems.push_back({e.Title, e.Url});
        QAction* a = PopupMenu1->addAction(QString(e.Title).replace(QLatin1Char('&'), QLatin1String("&&")));
        a->setToolTip(e.Url);
        connect(a, &QAction::triggered, this, [this, index] { TravelMenuItemClick(index); });
        return TravelMenuItems.size() < 30;
    };
    if (back)
        IETravelLog1.EnumerateBack(add);
    else
        IETravelLog1.EnumerateForward(add);
}

void TNavigation::TravelMenuItemClick(int index) {
    IETravelLog1.TravelTo(TravelBack ? -(index + 1) : index + 1);
}

void TNavigation::ToolBtnStopClick() {
    TEmbeddedWB* wb = tabs.ActiveBrowser();
    if (wb && wb->Busy())
        wb->Stop();
    UpdateStopButton();
}

void TNavigation::ToolBtnRefreshClick(bool complete) {
    TEmbeddedWB* wb = tabs.ActiveBrowser();
    if (!wb || !wb->DocumentLoaded())
        return;
    if (complete)
        wb->Refresh2(3);
    else
        wb->Refresh();
    ToolBtnStop->setEnabled(true);
}

void TNavigation::HomeBtnClick() {
    TEmbeddedWB* wb = tabs.ActiveBrowser();
    if (!wb)
        return;
    const QString start = StartPageOf(registry);
    wb->HomePage = start.isEmpty() ? BuiltInStartPage : start;
    wb->GoHome();
}

void TNavigation::NewPageBtnClick() {
    // Keys typed while the new tab loads its blank page go to the address box: the box
    // takes the focus as soon as the tab is in front (after the switch gave it to the
    // page), before anything is typed, not only when the wait is over.
    auto early = std::make_shared<QMetaObject::Connection>();
    *early = connect(tabs.PageControl, &QTabWidget::currentChanged, this, [this, early] {
        disconnect(*early);
        edURL->setFocus(Qt::OtherFocusReason);
        edURL->lineEdit()->setModified(false);
        edURL->lineEdit()->selectAll();
    });
    QPointer<QWidget> tab = tabs.NewPageClick();
    disconnect(*early);
    // An address typed and sent during the wait has been opened already: that page keeps
    // its caption, and the keyboard stays where the user has put it.
    TEmbeddedWB* wb = TTabSet::BrowserOf(tab);
    const QString shown = wb ? wb->LocationURL() : QString();
    if (!wb || tabs.PageControl->currentWidget() != tab ||
        (!shown.isEmpty() && shown != QLatin1String("about:blank")))
        return;
    if (!edURL->lineEdit()->hasFocus())
        edURL->setFocus(Qt::OtherFocusReason);
    // The new page's view may take the focus when it is first shown; the box takes it
    // back, keeping what has been typed into it meanwhile.
    QMetaObject::invokeMethod(this, [this, tab] {
        QWidget* focus = QApplication::focusWidget();
        if (tab && focus && tab->isAncestorOf(focus))
            edURL->setFocus(Qt::OtherFocusReason);
    }, Qt::QueuedConnection);
    IETravelLog1.SetEmbeddedWB(tabs.ActiveBrowser());
    window->setWindowTitle(QStringLiteral("Blank Page"));
}

QString TNavigation::DocumentTitle() {
    TEmbeddedWB* wb = tabs.ActiveBrowser();
    if (wb && wb->DocumentLoaded()) {
        const QString t = wb->DocumentTitle();
        if (!t.isEmpty())
            LastTitle = t;
    }
    return LastTitle;
}

// The window caption follows the document title; until some page has had one, the
// caption the window has ("Quillmoor v5.10", "Blank Page") stays rather than going blank.
void TNavigation::ShowDocumentTitle() {
    const QString title = DocumentTitle();
    if (!title.isEmpty())
        window->setWindowTitle(title);
}

void TNavigation::setAddressColor(const QColor& color) {
    QPalette p = edURL->palette();
    p.setColor(QPalette::Base, color);
    edURL->setPalette(p);
    edURL->lineEdit()->setPalette(p);
}

void TNavigation::ShowSecurityState() {
    secureLook = statusBar.PanelText(5) != QLatin1String("Security Level: UnSecure");
    btnSecurity->setIcon(TImageList::Icon(secureLook ? TImageList::Secure : TImageList::NotSecure));
    setAddressColor(QApplication::palette().color(secureLook ? QPalette::ToolTipBase : QPalette::Base));
    TEmbeddedWB* wb = tabs.ActiveBrowser();
    const QUrl url = wb ? wb->page()->url() : QUrl();
    statusBar.StatusBar1DrawPanel(wb ? &url : nullptr);
}

void TNavigation::UpdateStopButton() {
    TEmbeddedWB* wb = tabs.ActiveBrowser();
    ToolBtnStop->setEnabled(wb && wb->Busy());
}

void TNavigation::progressChange(TEmbeddedWB* wb, int progress, int maximum) {
    UpdateStopButton();
    if (maximum == 0)
        return;
    const int v = progress * 100 / maximum;
    wb->setProperty(LastProgressProperty, v); // shown again when its tab comes to the front
    if (!isActive(wb))
        return;
    statusBar.ProgressBar1->show();
    statusBar.ProgressBar1->setValue(v);
    if (QWidget* tab = tabOf(wb))
        tabs.SetTabImage(tab, v % 2 ? TImageList::Loading1 : TImageList::Loading2);
}

void TNavigation::titleChange(TEmbeddedWB* wb, const QString& text) {
    wb->TabTitle = text;
    wb->setProperty(LastStatusProperty, text);
    if (QWidget* tab = tabOf(wb))
        tabs.SetTabCaption(tab, text);
    if (!isActive(wb))
        return;
    ShowDocumentTitle();
    ShowAddress(wb->LocationURL());
    statusBar.SetPanelText(2, text);
    ShowSecurityState();
}

void TNavigation::statusTextChange(TEmbeddedWB* wb, const QString& text) {
    wb->setProperty(LastStatusProperty, text);
    if (isActive(wb))
        statusBar.SetPanelText(2, text);
}

void TNavigation::commandStateChange(TEmbeddedWB* wb, int command, bool enable) {
    if (command == TEmbeddedWB::CSC_NAVIGATEFORWARD) {
        wb->ForwardEnabled = enable;
        if (isActive(wb))
            ToolBtnForward->setEnabled(enable);
    } else if (command == TEmbeddedWB::CSC_NAVIGATEBACK) {
        wb->BackEnabled = enable;
        if (isActive(wb))
            ToolbtnBack->setEnabled(enable);
    }
}

void TNavigation::downloadComplete(TEmbeddedWB* wb) {
    wb->setProperty(LastProgressProperty, 0);
    statusBar.update();
    if (QWidget* tab = tabOf(wb))
        tabs.SetTabImage(tab, tabs.IsFirstTab(tab) ? TImageList::FirstTab : TImageList::BrowserTab);
    if (!isActive(wb))
        return;
    statusBar.ProgressBar1->hide();
    // The page takes the keyboard unless the user is typing into a box of the window.
    QWidget* focus = QApplication::focusWidget();
    if (!qobject_cast<QLineEdit*>(focus) && !qobject_cast<QComboBox*>(focus))
        wb->setFocus(Qt::OtherFocusReason);
}

void TNavigation::documentComplete(TEmbeddedWB* wb, bool topLevel) {
    if (!topLevel || !isActive(wb))
        return;
    statusBar.ProgressBar1->setValue(0);
    ToolBtnStop->setEnabled(false);
}

void TNavigation::setSecureLockIcon(TEmbeddedWB* wb, int level) {
    if (!isActive(wb))
        return;
    statusBar.SetPanelText(5, QStringLiteral("Security Level: ") + SecurityLevelName(level));
    ShowSecurityState();
}

void TNavigation::PageControlChange() {
    ShowDocumentTitle();
    ToolbtnBack->setEnabled(false);
    ToolBtnForward->setEnabled(false);
    TEmbeddedWB* active = tabs.ActiveBrowser();
    IETravelLog1.SetEmbeddedWB(active);
    QWidget* tab = tabs.PageControl->currentWidget();
    // A tool tab shows no page status; a browser tab its own (below).
    statusBar.SetPanelText(2, QString());
    if (TEmbeddedWB* w = TTabSet::BrowserOf(tab)) {
        w->FocusDocument();
        ToolbtnBack->setEnabled(w->BackEnabled);
        ToolBtnForward->setEnabled(w->ForwardEnabled);
        edURL->setEditText(w->LocationURL());
        statusBar.SetPanelText(2, w->property(LastStatusProperty).toString());
        if (!tabs.IsFirstTab(tab))
            tabs.SetTabCaption(tab, w->TabTitle);
        // The level shown is the one of the page now in front.
        if (w->DocumentLoaded())
            statusBar.SetPanelText(5, QStringLiteral("Security Level: ") + SecurityLevelName(w->SecurityLevel()));
    }
    // The gauge shows the front tab's load: hidden while that tab is idle or a tool.
    TEmbeddedWB* front = TTabSet::BrowserOf(tab);
    statusBar.ProgressBar1->setVisible(front && front->Busy());
    statusBar.ProgressBar1->setValue(front && front->Busy() ? front->property(LastProgressProperty).toInt() : 0);
    UpdateStopButton();
    ShowSecurityState();
}

void TNavigation::PopupBlocked() {
    edURL->setEditText(PopupBlockedText);
    setAddressColor(QColor(192, 220, 192));
    PlaySystemSound(PopupSound); // through the desktop's sound theme, silent without one
}
