/*
 * Keeps the program's tabs in one QTabWidget: a fixed first tab holding WebBrowser1, browser tabs
 * inserted after the current one, and tool tabs that host forms. Tab switches pass through
 * onCurrentChanged. The silent flag mutes it during insertions and programmatic selections;
 * otherwise it records the tab left in lastTab and that tab's browser in CurrentBrowser, which
 * ActiveBrowser returns while a tool tab is shown. The close button moves a tab into a hidden
 * holder, keeping its contents alive, while CloseTab1Click destroys browser and tab.
 * Page-requested windows and Ctrl+N, caught by an application-wide event filter, both open tabs
 * through OpenInNewTab.
 */
#include "browser/TabSet.h"

#include "browser/ImageList.h"
#include "components/browser/EmbeddedWB.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Every tab page is such a sheet; createBrowser and HostTool put their widget into its layout,
// where BrowserOf finds it as the first widget child.
QWidget* NewSheet() {
    auto* sheet = new QWidget;
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return sheet;
}

// Only these two images are replaced by the page's icon; any other image index keeps its own icon.
bool IsIdleBrowserImage(int imageIndex) {
    return imageIndex == TImageList::FirstTab || imageIndex == TImageList::BrowserTab;
}

// An idle browser tab shows its page's own icon, the program's icon when there is none.
QIcon TabIcon(QWidget* tab, int imageIndex) {
    if (IsIdleBrowserImage(imageIndex))
        if (TEmbeddedWB* wb = TTabSet::BrowserOf(tab); wb && !wb->icon().isNull())
            return wb->icon();
    return TImageList::Icon(imageIndex);
}
} // namespace

// The first tab's close buttons are removed on both sides, so it can never be closed from the tab
// bar. The filter on the application is what catches Ctrl+N in every widget.
TTabSet::TTabSet(QWidget* parent) : QObject(parent) {
    PageControl = new QTabWidget(parent);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setDocumentMode(true);
    PageControl->setMovable(false);
    PageControl->setTabsClosable(true);
    PageControl->setIconSize(QSize(16, 16));
    PageControl->setStyleSheet(QStringLiteral("QTabBar::tab { min-height: 24px; }"));
    offScreen = new QWidget(parent);
    offScreen->hide();
    offScreen->setObjectName(QStringLiteral("ClosedTabs"));

    tsMain = NewSheet();
    tsMain->setObjectName(QStringLiteral("tsMain"));
    PageControl->addTab(tsMain, TImageList::Icon(TImageList::FirstTab), QStringLiteral("WebBrowser"));
    PageControl->tabBar()->setTabButton(0, QTabBar::RightSide, nullptr);
    PageControl->tabBar()->setTabButton(0, QTabBar::LeftSide, nullptr);
    WebBrowser1 = createBrowser(tsMain, true);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    lastTab = tsMain;

    connect(PageControl, &QTabWidget::currentChanged, this, &TTabSet::onCurrentChanged);
    connect(PageControl, &QTabWidget::tabCloseRequested, this, &TTabSet::CloseButtonClicked);
    qApp->installEventFilter(this);
}

// Only the first widget child counts; the layout is not a widget and is skipped. A tool sheet,
// whose first widget is its form, gives null, as does a null tab.
TEmbeddedWB* TTabSet::BrowserOf(QWidget* tab) {
    if (!tab)
        return nullptr;
    for (QObject* child : tab->children())
        if (auto* w = qobject_cast<QWidget*>(child))
            return qobject_cast<TEmbeddedWB*>(w);
    return nullptr;
}

// A current tab with no widget child has no browser. A tool tab falls back to CurrentBrowser, the
// browser of the browser tab last left.
TEmbeddedWB* TTabSet::ActiveBrowser() const {
    QWidget* tab = PageControl->currentWidget();
    if (!tab)
        return nullptr;
    bool hasChild = false;
    for (QObject* child : tab->children())
        if (qobject_cast<QWidget*>(child))
            hasChild = true;
    if (!hasChild)
        return nullptr;
    if (TEmbeddedWB* wb = BrowserOf(tab))
        return wb;
    return CurrentBrowser.data();
}

// The NewWindow2 handler also receives the opener. BrowserCreated is emitted before the browser is
// returned or navigated, so listeners can set it up first; first is true only for WebBrowser1.
TEmbeddedWB* TTabSet::createBrowser(QWidget* tab, bool first) {
    auto* wb = new TEmbeddedWB(tab);
    tab->layout()->addWidget(wb);
    wb->Silent = true;
    wb->ForwardEnabled = false;
    wb->BackEnabled = false;
    connect(wb, &TEmbeddedWB::NewWindow2, this,
            [this, wb](TEmbeddedWB*& target, bool& cancel) { onNewWindow(wb, target, cancel); });
    // The tab is guarded, so an icon change after the tab is gone does nothing; a busy or tool
    // image is not replaced by the page's icon.
    connect(wb, &QWebEngineView::iconChanged, this, [this, tab = QPointer<QWidget>(tab)] {
        if (tab && IsIdleBrowserImage(TabImage(tab)))
            SetTabImage(tab, TabImage(tab));
    });
    emit BrowserCreated(wb, first);
    return wb;
}

// The tab goes right after the current one: with index 1 current, the new tab lands at 2. If the
// browser cannot be made, the sheet is removed and deleted and the exception passes on. A blank
// address leaves the page empty; otherwise the call waits for the load, during which events run
// and the tab may be closed, and null is then returned.
QWidget* TTabSet::OpenInNewTab(const QString& address) {
    QWidget* sheet = NewSheet();
    sheet->setAutoFillBackground(true);
    QPalette pal = sheet->palette();
    pal.setColor(QPalette::Window, QColor(166, 202, 240));
    sheet->setPalette(pal);
    const int at = PageControl->currentIndex() + 1;
    {
        // Inserting may move the current index; that is not a switch of its own.
        QScopedValueRollback<bool> guard(silent, true);
        PageControl->insertTab(at, sheet, TImageList::Icon(TImageList::BrowserTab), QString());
    }
    TEmbeddedWB* wb = nullptr;
    try {
        wb = createBrowser(sheet, false);
    } catch (...) {
        PageControl->removeTab(PageControl->indexOf(sheet));
        delete sheet;
        throw;
    }
    // This switch is not silent, so PageControlChange reports the new tab.
    ActivateTab(sheet);
    QPointer<QWidget> alive(sheet);
    const QString url = address.trimmed();
    if (!url.isEmpty()) {
        wb->Navigate(url);
        wb->WaitUntilComplete();
    }
    return alive.data();
}

// An absent tab, or the one already current, does nothing, so no change is signalled.
void TTabSet::ActivateTab(QWidget* tab) {
    const int i = PageControl->indexOf(tab);
    if (i < 0 || i == PageControl->currentIndex())
        return;
    PageControl->setCurrentIndex(i);
}

// lastTab is set here because a silent onCurrentChanged only fills it when it is empty; no
// PageControlChange is emitted.
void TTabSet::SelectTabSilently(QWidget* tab) {
    const int i = PageControl->indexOf(tab);
    if (i < 0)
        return;
    QScopedValueRollback<bool> guard(silent, true);
    PageControl->setCurrentIndex(i);
    lastTab = tab;
}

void TTabSet::onCurrentChanged(int index) {
    QWidget* now = PageControl->widget(index);
    if (silent) {
        if (lastTab.isNull())
            lastTab = now;
        return;
    }
    // Leaving a browser tab makes its browser the fallback of ActiveBrowser.
    if (TEmbeddedWB* left = BrowserOf(lastTab))
        CurrentBrowser = left;
    lastTab = now;
    // On every real switch, each tool tab still shown takes its switchCaption as its caption.
    for (Tool& t : tools)
        if (t.tab && !t.switchCaption.isEmpty())
            SetTabCaption(t.tab, t.switchCaption);
    emit PageControlChange();
}

// A linear search by sheet; a closed tool has a null tab, so no shown sheet ever matches it.
TTabSet::Tool* TTabSet::toolOf(QWidget* tab) {
    for (Tool& t : tools)
        if (t.tab == tab)
            return &t;
    return nullptr;
}

bool TTabSet::IsToolTab(QWidget* tab) const {
    for (const Tool& t : tools)
        if (t.tab == tab)
            return true;
    return false;
}

// The form is reparented into a new sheet and made a plain child widget, so it shows inside the
// tab rather than as a window of its own. The tab is appended and selected silently, so opening a
// tool emits no PageControlChange; closeHook runs when the tab's close button is pressed.
QWidget* TTabSet::HostTool(QWidget* form, const QString& caption, int imageIndex, std::function<void()> closeHook,
                           const QString& switchCaption) {
    QWidget* sheet = NewSheet();
    form->setParent(sheet);
    form->setWindowFlags(Qt::Widget);
    sheet->layout()->addWidget(form);
    form->show();
    {
        QScopedValueRollback<bool> guard(silent, true);
        PageControl->addTab(sheet, TImageList::Icon(imageIndex), caption);
    }
    tools.push_back({sheet, form, std::move(closeHook), switchCaption, imageIndex});
    SelectTabSilently(sheet);
    form->setFocus(Qt::OtherFocusReason);
    return sheet;
}

// Forms of closed tools are still listed, since closing keeps them alive; only destroyed forms are
// left out.
QVector<QWidget*> TTabSet::HostedForms() const {
    QVector<QWidget*> forms;
    for (const Tool& t : tools)
        if (t.form)
            forms << t.form.data();
    return forms;
}

// The index is stored on the sheet, where TabImage reads it back; a tab not in the set is ignored.
void TTabSet::SetTabImage(QWidget* tab, int imageIndex) {
    const int i = PageControl->indexOf(tab);
    if (i < 0)
        return;
    PageControl->setTabIcon(i, TabIcon(tab, imageIndex));
    tab->setProperty("imageIndex", imageIndex);
}

// Order: the stored image, then FirstTab for the first tab, then the tool's image, else
// BrowserTab; a null tab gives -1.
int TTabSet::TabImage(QWidget* tab) const {
    if (!tab)
        return -1;
    const QVariant v = tab->property("imageIndex");
    if (v.isValid())
        return v.toInt();
    if (tab == tsMain)
        return TImageList::FirstTab;
    for (const Tool& t : tools)
        if (t.tab == tab)
            return t.image;
    return TImageList::BrowserTab;
}

// Ampersands are doubled so they show as text rather than shortcut marks: "Q&A" is set as "Q&&A".
void TTabSet::SetTabCaption(QWidget* tab, const QString& caption) {
    const int i = PageControl->indexOf(tab);
    if (i >= 0)
        PageControl->setTabText(i, QString(caption).replace(QLatin1Char('&'), QLatin1String("&&")));
}

void TTabSet::NewTabBlankClick() { OpenInNewTab(QStringLiteral("about:blank")); }

QWidget* TTabSet::NewPageClick() { return OpenInNewTab(QStringLiteral("about:blank")); }

// ";;" separates the filters; the first is the one preselected.
QString TTabSet::OpenFilter() {
    return QStringLiteral("Internet Files (*.htm *.html *.url *.mht *.mhtml *.php *.asp);;"
                          "Image Files (*.gif *.bmp *.ico *.jpg *.png *.wmf *.emf);;"
                          "Text & Documents Files (*.txt *.doc *.xls *.dot);;"
                          "Compressed Files (*.zip);;"
                          "XML Files (*.xml);;"
                          "Any Files (*)");
}

// A cancelled dialog gives an empty path, and nothing opens.
void TTabSet::Open1Click() {
    const QString path = QFileDialog::getOpenFileName(PageControl->window(), QStringLiteral("Open"), QString(), OpenFilter());
    if (!path.isEmpty())
        OpenFile(path);
}

// The path is used as the new tab's address.
void TTabSet::OpenFile(const QString& path) { OpenInNewTab(path); }

// Opens the active page's address in a new tab, waits for it, then copies the source's current
// body into it. The source is held by a QPointer and the tab is checked after every wait, because
// waits run events that may close either. The copy then moves to the slot after the source's
// starting position, capped at the last tab: source at 2 gives slot 3, so if tabs were inserted
// before it during the waits, it is moved back to 3.
void TTabSet::DuplicateTab1Click() {
    TEmbeddedWB* source = ActiveBrowser();
    if (!source)
        return;
    QPointer<TEmbeddedWB> b(source);
    const int position = PageControl->currentIndex();
    QPointer<QWidget> tab = OpenInNewTab(source->LocationURL());
    TEmbeddedWB* copy = BrowserOf(tab);
    if (!tab || !copy || !copy->WaitUntilComplete() || !tab)
        return;
    // The copy shows the page as it is now, changes made on it included.
    if (b && copy->DocumentLoaded() && b->DocumentLoaded())
        copy->SetBodyInnerHTML(b->BodyInnerHTML());
    if (!tab)
        return;
    const int from = PageControl->indexOf(tab);
    const int to = std::min(position + 1, PageControl->count() - 1);
    if (from >= 0 && from != to)
        PageControl->tabBar()->moveTab(from, to);
    ActivateTab(tab);
}

// Only a browser tab other than the first closes this way, and unlike the close button it destroys
// both browser and sheet. Clearing CurrentBrowser and lastTab first means the switch caused by the
// deletion takes no browser from the dead tab.
void TTabSet::CloseTab1Click() {
    QWidget* tab = PageControl->currentWidget();
    TEmbeddedWB* wb = BrowserOf(tab);
    if (!tab || tab == tsMain || !wb)
        return;
    delete wb;
    CurrentBrowser = nullptr;
    if (lastTab == tab)
        lastTab = nullptr;
    delete tab; // removes it from the tab set, which shows a neighbour
}

// The first tab is refused here too. A tool's hook runs and its entry loses the tab but keeps the
// form.
void TTabSet::CloseButtonClicked(int index) {
    QWidget* tab = PageControl->widget(index);
    if (!tab || tab == tsMain)
        return;
    if (Tool* t = toolOf(tab)) {
        if (t->closeHook)
            t->closeHook();
        t->tab = nullptr; // no longer shown; the form stays alive
    }
    // The tab is kept, off screen, with what it holds, until the program ends.
    if (lastTab == tab)
        lastTab = nullptr;
    // Removal can itself emit currentChanged; with lastTab cleared, onCurrentChanged records the
    // new tab and takes no browser from the closed one.
    PageControl->removeTab(index);
    tab->setParent(offScreen);
    tab->hide();
    // PageControlChange is emitted here only when the current tab differs from lastTab, a switch
    // the removal did not already report.
    if (QWidget* now = PageControl->currentWidget())
        if (lastTab != now) {
            lastTab = now;
            emit PageControlChange();
        }
}

// Blocked pop-ups emit PopupBlocked; an opener still loading is refused without a signal.
void TTabSet::onNewWindow(TEmbeddedWB* opener, TEmbeddedWB*& target, bool& cancel) {
    if (!PopupsAllowed) {
        cancel = true;
        emit PopupBlocked();
        return;
    }
    // A page still loading may not open windows.
    if (opener->ReadyState() != TEmbeddedWB::READYSTATE_COMPLETE) {
        cancel = true;
        return;
    }
    // With an empty address there is no navigation and no wait, so the new browser is handed back
    // as the target unloaded.
    QWidget* tab = OpenInNewTab(QString());
    target = BrowserOf(tab);
    if (!target)
        cancel = true;
    else
        ActivateTab(tab);
}

// Ctrl+N anywhere in the program copies the active tab, the page's focus included.
bool TTabSet::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is ignored, but any other extra modifier, such as Shift, does not match.
        if (key->key() == Qt::Key_N && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            auto* w = qobject_cast<QWidget*>(watched);
            TEmbeddedWB* wb = ActiveBrowser();
            // Only keys in the tabs' own window with a loaded page are taken; anything else passes
            // on.
            if (w && wb && w->window() == PageControl->window() && wb->DocumentLoaded()) {
                // An auto-repeat is swallowed without copying, so holding the keys makes one copy.
                if (!key->isAutoRepeat())
                    DuplicateTab1Click();
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
