/*
 * Menu entries and a zoom drop-down are bound to the page in the active browser, which the host
 * supplies through its ActiveBrowser callback. The entries cover encoding, text size, offline mode
 * and design mode. Nearly every command first calls loadedBrowser and does nothing unless a
 * document has loaded; the offline, design mode and internet options handlers are the exceptions.
 * Printing, preview and page setup all share one printer made by Printer, so page setup choices
 * carry into later prints. Dialogs are reached through the AskPrinter, AskSavePath and ShowMessage
 * function members, which the constructor fills with standard dialogs before bindEntries wires the
 * entries.
 */
#include "browser/PageCommands.h"

#include "platform/Wait.h"

#include "browser/PageDialogs.h"
#include "components/browser/EmbeddedWB.h"
#include "platform/ConnectionState.h"

#include <QAction>
#include <QActionGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QToolButton>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

// Rows are in the order of Entries.Encoding, so the index an entry passes to EncodingClick selects
// its row here. Row 0 restores the engine's own detection instead of naming a charset.
const std::array<TPageCommands::Encoding, 12> TPageCommands::Encodings{{
    {"Automatic", "_autodetect_all"},
    {"Central European (ISO)", "iso-8859-2"},
    {"Western European (ISO)", "iso-8859-1"},
    {"Unicode (UTF-8)", "utf-8"},
    {"Arabic (Windows)", "windows-1256"},
    {"Baltic (Windows)", "windows-1257"},
    {"Chinese Simplified (GB2312)", "gb2312"},
    {"Chinese Traditional (Big5)", ""},
    {"Greek (Windows)", "windows-1253"},
    {"Korean (ISO)", "iso-2022-kr"},
    {"Thai (Windows)", "windows-874"},
    {"Turkish (Windows)", "windows-1254"},
}};

// Indexed by level, from 0 (smallest) to 4 (largest); level 2 is the level a browser has until one
// is set.
const std::array<const char*, 5> TPageCommands::TextSizeCaptions{"Smallest", "Small", "Medium", "Large", "Largest"};

// The order matches the fsPopUp entries and ZoomEntries; index 2 (100%) is the entry disabled at
// start.
const std::array<std::pair<const char*, double>, 5> TPageCommands::ZoomFactors{{
    {"150%", 1.5}, {"125%", 1.25}, {"100%", 1.0}, {"75%", 0.75}, {"50%", 0.5}}};

namespace {
// Dynamic property that keeps each browser's text-size level on the browser itself; a browser
// without it counts as level 2.
constexpr char kTextSizeProperty[] = "quillmoorTextSize";

QAction* makeAction(QObject* owner, const char* caption, const char* name) {
    auto* a = new QAction(QString::fromLatin1(caption), owner);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}
} // namespace

TPageCommands::TPageCommands(TPageCommandHost h, TConnectionState& state, const TPageCommandEntries& entries, QWidget* w)
    : QObject(w), Entries(entries), host(std::move(h)), connection(state), window(w) {
    // The dialog edits the printer in place; true only when the user accepts it.
    AskPrinter = [this](QPrinter& p) {
        QPrintDialog dialog(&p, window);
        return dialog.exec() == QDialog::Accepted;
    };
    // Returns an empty string on cancel; SaveAs1Click picks the save format from the extension,
    // not from the filter chosen.
    AskSavePath = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(window, QStringLiteral("Save As"), suggested,
                                            QStringLiteral("Web Page, complete (*.htm *.html);;"
                                                           "Web Archive, single file (*.mht *.mhtml);;"
                                                           "Web Page, HTML only (*.htm *.html)"));
    };
    ShowMessage = [this](const QString& text, bool error) {
        if (error)
            QMessageBox::critical(window, QStringLiteral("Quillmoor"), text, QMessageBox::Ok);
        else
            QMessageBox::information(window, QStringLiteral("Quillmoor"), text);
    };

    // Runs last, because bindEntries parents new widgets to window and connects to the entries
    // stored above.
    bindEntries();
}

TPageCommands::~TPageCommands() = default;

QPrinter& TPageCommands::Printer() {
    // Made at the first print command: a printer asks the print system for its default
    // printer, which start-up has no need to wait for.
    if (!printer)
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // The same object serves every later print, preview and page setup.
    return *printer;
}

TPageCommandEntries TPageCommandEntries::Create(QWidget* owner) {
    TPageCommandEntries e;
    auto* encodings = new QMenu(QStringLiteral("Encoding"), owner);
    for (size_t i = 0; i < e.Encoding.size(); ++i)
        e.Encoding[i] = encodings->addAction(QString::fromLatin1(TPageCommands::Encodings[i].caption));
    e.TextSizeMenu = new QMenu(QStringLiteral("Text Size"), owner);
    // Added from level 4 down to 0, so the menu lists Largest first while TextSize[level] still
    // holds the entry for that level.
    for (int level = 4; level >= 0; --level)
        e.TextSize[size_t(level)] = e.TextSizeMenu->addAction(QString::fromLatin1(TPageCommands::TextSizeCaptions[size_t(level)]));
    e.OfflineMode1 = makeAction(owner, "Offline Mode", "OfflineMode1");
    e.OfflineMode1->setCheckable(true);
    e.DesignMode1 = makeAction(owner, "Design Mode (beta)", "DesignMode1");
    e.DesignMode1->setCheckable(true);
    return e;
}

void TPageCommands::bindEntries() {
    for (size_t i = 0; i < Entries.Encoding.size(); ++i) {
        QAction* a = Entries.Encoding[i];
        a->setCheckable(true);
        // Only Automatic is marked at start, matching markedEncoding's start value as used by
        // EncodingClick.
        a->setChecked(i == 0);
        a->setEnabled(true);
        connect(a, &QAction::triggered, this, [this, i] { EncodingClick(int(i)); });
    }
    for (size_t level = 0; level < Entries.TextSize.size(); ++level) {
        QAction* a = Entries.TextSize[level];
        a->setCheckable(true);
        // Throughout, the disabled entry marks the level currently applied, so it cannot be chosen
        // again.
        a->setEnabled(level != 2); // "Medium" is the setting at start
        connect(a, &QAction::triggered, this, [this, level] { TextSizeClick(int(level)); });
    }
    if (Entries.TextSizeMenu) {
        Entries.TextSizeMenu->setEnabled(true);
        // Check marks are refreshed from the active browser's stored level each time the menu
        // opens.
        connect(Entries.TextSizeMenu, &QMenu::aboutToShow, this, &TPageCommands::Zoom1Click);
    }
    Entries.OfflineMode1->setCheckable(true);
    Entries.OfflineMode1->setChecked(false); // unmarked at start, whatever the system's state
    Entries.OfflineMode1->setEnabled(true);
    connect(Entries.OfflineMode1, &QAction::triggered, this, &TPageCommands::OfflineMode1Click);
    Entries.DesignMode1->setCheckable(true);
    Entries.DesignMode1->setEnabled(true);
    connect(Entries.DesignMode1, &QAction::triggered, this, &TPageCommands::DesignMode1Click);

    fsPopUp = new QMenu(window);
    fsPopUp->setObjectName(QStringLiteral("fsPopUp"));
    for (size_t i = 0; i < ZoomFactors.size(); ++i) {
        QAction* a = fsPopUp->addAction(QString::fromLatin1(ZoomFactors[i].first));
        ZoomEntries[i] = a;
        connect(a, &QAction::triggered, this, [this, i] { ZoomClick(int(i)); });
    }
    // The 100% entry starts disabled, as it is the zoom a fresh page has.
    ZoomEntries[2]->setEnabled(false);
    FontBtn = new QToolButton(window);
    FontBtn->setObjectName(QStringLiteral("FontBtn"));
    FontBtn->setText(QStringLiteral("Zoom"));
    FontBtn->setMenu(fsPopUp);
    FontBtn->setPopupMode(QToolButton::InstantPopup);
    FontBtn->setToolButtonStyle(Qt::ToolButtonTextOnly);
}

// Null when the host gives no callback, there is no active browser, or its document has not
// loaded.
TEmbeddedWB* TPageCommands::loadedBrowser() const {
    TEmbeddedWB* b = host.ActiveBrowser ? host.ActiveBrowser() : nullptr;
    return b && b->DocumentLoaded() ? b : nullptr;
}

// A nested loop keeps the UI running until printFinished arrives. If the browser is destroyed
// first, the loop ends and the result stays false. The connection is only removed while the
// browser still exists, since the guard goes null once it is gone. Capturing by reference is fine
// because the lambdas only run inside loop.Run.
bool TPageCommands::printTo(TEmbeddedWB* browser, QPrinter& target) {
    // The engine prints asynchronously; wait for its verdict with the UI alive.
    QPointer<TEmbeddedWB> guard(browser);
    TWait loop;
    bool ok = false;
    auto done = connect(browser, &QWebEngineView::printFinished, &loop, [&](bool success) {
        ok = success;
        loop.Finish();
    });
    connect(browser, &QObject::destroyed, &loop, [&] { loop.Finish(); });
    browser->print(&target);
    loop.Run();
    if (guard)
        disconnect(done);
    return ok;
}

void TPageCommands::PrintBtnClick() {
    TEmbeddedWB* b = loadedBrowser();
    if (!b)
        return;
    if (!AskPrinter(Printer())) {
        ShowMessage(QStringLiteral("Canceled by User"), false);
        return;
    }
    // Printer() returns the same object the dialog just set up.
    if (!printTo(b, Printer()))
        ShowMessage(QStringLiteral("Error While Printing"), true);
}

void TPageCommands::PrintPreview1Click() {
    TEmbeddedWB* b = loadedBrowser();
    if (!b)
        return;
    QPrintPreviewDialog preview(&Printer(), window);
    // The preview may ask for pages more than once, for example when its settings change; each
    // request prints the page into the preview's printer, and the result is ignored.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this, b](QPrinter* p) { printTo(b, *p); });
    preview.exec();
}

void TPageCommands::PageSetup1Click() {
    if (!loadedBrowser())
        return;
    QPageSetupDialog dialog(&Printer(), window);
    dialog.exec();
}

void TPageCommands::Properties1Click() {
    TEmbeddedWB* b = loadedBrowser();
    if (!b)
        return;
    const QUrl url(b->LocationURL());
    // A local file URL gives a path directly; otherwise the location name is tried, and anything
    // that is not an existing file gets the page dialog.
    const QString file = url.isLocalFile() ? url.toLocalFile() : b->LocationName();
    if (!file.isEmpty() && QFileInfo(file).isFile())
        ShowFileProperties(window, file);
    else
        ShowPageProperties(window, b);
}

void TPageCommands::SaveAs1Click() {
    TEmbeddedWB* b = loadedBrowser();
    if (!b || b->Busy())
        return;
    QString name = b->DocumentTitle().trimmed();
    // Characters that file names cannot hold, and control characters, become underscores; for
    // example "News: A/B" turns into "News_ A_B". Trimming comes first, so a title of only spaces
    // falls back to "page".
    name.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]")), QStringLiteral("_"));
    if (name.isEmpty())
        name = QStringLiteral("page");
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    const QString path = AskSavePath(folder + QLatin1Char('/') + name + QStringLiteral(".htm"));
    if (path.isEmpty())
        return;
    const QString lower = path.toLower();
    // Compared in lower case, so "Page.MHTML" gives a single-file archive; any other extension,
    // ".htm" included, gives the complete page format.
    const auto format = lower.endsWith(QLatin1String(".mht")) || lower.endsWith(QLatin1String(".mhtml"))
                            ? QWebEngineDownloadRequest::MimeHtmlSaveFormat
                            : QWebEngineDownloadRequest::CompleteHtmlSaveFormat;
    // SavePage returns an error text, empty when the save succeeded.
    const QString failure = SavePage(b, path, format);
    if (!failure.isEmpty())
        ShowMessage(QStringLiteral("ERROR: Unable to show Save As dialog. \r") + failure + QLatin1Char('.'), true);
}

void TPageCommands::OfflineMode1Click() {
    // The entry's own check mark has already been inverted by the click.
    if (Entries.OfflineMode1->isChecked())
        connection.SetConnectedState(TConnectionState::INTERNET_STATE_DISCONNECTED_BY_USER,
                                     TConnectionState::ISO_FORCE_DISCONNECTED);
    else
        connection.SetConnectedState(TConnectionState::INTERNET_STATE_CONNECTED, 0);
}

void TPageCommands::Cut1Click() {
    if (TEmbeddedWB* b = loadedBrowser())
        b->page()->triggerAction(QWebEnginePage::Cut);
}

void TPageCommands::Copy1Click() {
    if (TEmbeddedWB* b = loadedBrowser())
        b->page()->triggerAction(QWebEnginePage::Copy);
}

void TPageCommands::Paste1Click() {
    if (TEmbeddedWB* b = loadedBrowser())
        b->page()->triggerAction(QWebEnginePage::Paste);
}

void TPageCommands::SelectAll1Click() {
    if (TEmbeddedWB* b = loadedBrowser())
        b->page()->triggerAction(QWebEnginePage::SelectAll);
}

void TPageCommands::Search1Click() {
    if (TEmbeddedWB* b = loadedBrowser())
        ShowFindDialog(window, b);
}

void TPageCommands::ViewSource1Click() {
    TEmbeddedWB* b = loadedBrowser();
    if (b && host.OpenInNewTab)
        host.OpenInNewTab(QStringLiteral("view-source:") + b->LocationURL());
}

void TPageCommands::InternetOptions1Click() {
    if (host.ShowInternetOptions)
        host.ShowInternetOptions();
}

// markedEncoding changes only when a loaded page took the charset. If index 3 is clicked with no
// page loaded, Qt checks entry 3, but the loop below puts the mark back on the previous entry.
void TPageCommands::EncodingClick(int index) {
    if (TEmbeddedWB* b = loadedBrowser()) {
        const QString charset = QString::fromLatin1(Encodings[size_t(index)].charset);
        // The engine decodes a page by its declared charset; this one applies where the
        // page declares none. "_autodetect_all" gives the engine's own detection back.
        b->page()->settings()->setDefaultTextEncoding(charset == QLatin1String("_autodetect_all") ? QString() : charset);
        b->Refresh2(7);
        markedEncoding = index;
    }
    // A click toggles the entry's own mark; only an applied charset moves it.
    for (size_t i = 0; i < Entries.Encoding.size(); ++i)
        Entries.Encoding[i]->setChecked(int(i) == markedEncoding);
}

void TPageCommands::Zoom1Click() {
    TEmbeddedWB* b = loadedBrowser();
    if (!b)
        return;
    // The marks follow the browser's stored level, while the enabled states follow the last level
    // clicked in any browser.
    const int level = TextSizeLevel(b);
    for (size_t i = 0; i < Entries.TextSize.size(); ++i)
        Entries.TextSize[i]->setChecked(int(i) == level);
}

void TPageCommands::TextSizeClick(int level) {
    for (size_t i = 0; i < Entries.TextSize.size(); ++i)
        Entries.TextSize[i]->setEnabled(int(i) != level);
    TEmbeddedWB* b = loadedBrowser();
    if (b)
        SetTextSizeLevel(b, level);
    Zoom1Click();
}

int TPageCommands::TextSizeLevel(TEmbeddedWB* browser) {
    const QVariant v = browser->property(kTextSizeProperty);
    return v.isValid() ? v.toInt() : 2;
}

void TPageCommands::SetTextSizeLevel(TEmbeddedWB* browser, int level) {
    // Out-of-range levels are clamped to the first or last size, so the property always indexes
    // TextSizePixels.
    level = qBound(0, level, int(TextSizePixels.size()) - 1);
    browser->setProperty(kTextSizeProperty, level);
    QWebEngineSettings* s = browser->page()->settings();
    s->setFontSize(QWebEngineSettings::DefaultFontSize, TextSizePixels[size_t(level)]);
    // Fixed-width text is kept 3 pixels smaller than proportional text at every level.
    s->setFontSize(QWebEngineSettings::DefaultFixedFontSize, TextSizePixels[size_t(level)] - 3);
}

void TPageCommands::ZoomClick(int index) {
    for (size_t i = 0; i < ZoomEntries.size(); ++i)
        ZoomEntries[i]->setEnabled(int(i) != index);
    if (TEmbeddedWB* b = loadedBrowser())
        b->EvaluateJavaScript(QStringLiteral("document.body && (document.body.style.zoom = '%1'), true")
                                  .arg(ZoomFactors[size_t(index)].second));
}

void TPageCommands::DesignMode1Click() {
    // The click has toggled the entry already; only the page's answer decides its mark.
    const bool before = !Entries.DesignMode1->isChecked();
    Entries.DesignMode1->setChecked(before);
    TEmbeddedWB* b = host.ActiveBrowser ? host.ActiveBrowser() : nullptr;
    if (!b)
        return;
    // With a browser present, the mark flips at once and stays flipped if no document has loaded
    // yet.
    Entries.DesignMode1->setChecked(!before);
    if (!b->DocumentLoaded())
        return;
    const QString mode = b->EvaluateJavaScript(QStringLiteral(
        "(function(){ if (document.designMode.toLowerCase() !== 'on') { document.designMode = 'on'; return 'On'; }"
        " document.designMode = 'off'; return 'Off'; })()")).toString();
    // The page reports the mode it switched to; any other result, including none, leaves the entry
    // unmarked.
    Entries.DesignMode1->setChecked(mode == QLatin1String("On"));
}
