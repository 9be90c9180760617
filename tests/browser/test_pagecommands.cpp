// Page commands on real pages served from 127.0.0.1 and from local files.
#include "browser/InternetOptions.h"
#include "browser/OfflineInterceptor.h"
#include "browser/PageCommands.h"
#include "components/browser/EmbeddedWB.h"
#include "platform/ConnectionState.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "tests/support/TestPeer.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QLineEdit>
#include <QPrinter>
#include <QTemporaryDir>
#include <QWebEngineProfile>
#include <QtTest>

// One browser in one window serves every slot, with pages coming from the HTTP peer and from files
// in the temporary directory. The host callbacks fill opened and messages in place of real tabs
// and message boxes, and several slots load a page that later slots rely on.
class TestPageCommands : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Serves the temporary directory over HTTP once StartHttp has succeeded in initTestCase.
    TestPeer http;
    // Shared by the request interceptor and the page commands: switching offline mode through the
    // commands changes which requests the interceptor lets through.
    TConnectionState connection;
    QWidget* window = nullptr;
    TEmbeddedWB* browser = nullptr;
    TPageCommands* commands = nullptr;
    // Addresses the commands asked to open in a new tab through host.OpenInNewTab.
    QStringList opened;
    // Texts passed to ShowMessage; init empties it before each slot.
    QStringList messages;

    QString local(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Runs a script in the current page and returns its result as a QVariant, so checks can read
    // DOM values directly.
    QVariant js(const char* script) { return browser->EvaluateJavaScript(QString::fromLatin1(script)); }
    // Waits until loading completes; a failed wait is recorded as a test failure.
    void load(const QString& address) {
        browser->Navigate(address);
        QVERIFY(browser->WaitUntilComplete());
    }

private slots:
    void initTestCase() {
        SaveFileAtomically(local("page.html"),
                           "<html><head><title>Sample Page</title></head><body><p id=p>Hello text</p>"
                           "<input id=field value=abc></body></html>");
        // Polish text in Central European bytes with no declared charset
        SaveFileAtomically(local("latin2.html"), QByteArray("<html><body><p id=p>") + QByteArray::fromHex("aff3b377206368b36f646e792c206deabf637a797a6e6120b36f7769b320727962792e20c66d61206c65636961b361206e6f63ea2c206fbff3672067ea73746e6961b3") +
                                                     "</p></body></html>");
        // The relative image gives Save As a resource to write beside the page.
        SaveFileAtomically(local("pictured.html"), "<html><head><title>Pictured Page</title></head><body>"
                                                   "<p>Picture text</p><img src=dot.png></body></html>");
        SaveFileAtomically(local("dot.png"), QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg=="));
        // Central European letters, too few for the engine to guess their charset
        SaveFileAtomically(local("short.html"), QByteArray("<html><body><p id=p>") +
                                                    QByteArray::fromHex("b1b6bc20b1b6bc20e6b6e6b1bc") + "</p></body></html>");
        // The same Central European text, declared as UTF-8: no other charset applies.
        SaveFileAtomically(local("declared.html"), QByteArray("<html><head><meta charset=utf-8></head><body><p id=p>") +
                                                       QByteArray::fromHex("aff3b377") + "</p></body></html>");
        // The server must be running before the first load at the end of this slot.
        QVERIFY2(http.StartHttp(dir.path()), qPrintable(http.Error()));

        // The interceptor goes onto the default profile before the browser is created.
        auto* interceptor = new TOfflineInterceptor(connection, this);
        QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(interceptor);
        window = new QWidget;
        browser = new TEmbeddedWB(window);
        browser->resize(800, 600);
        window->resize(800, 600);
        window->show();
        TPageCommandHost host;
        // The lambdas capture this, so they reach the fixture's browser and the opened list.
        host.ActiveBrowser = [this] { return browser; };
        host.OpenInNewTab = [this](const QString& url) { opened << url; };
        // The page command entries are created with the window as parent.
        commands = new TPageCommands(host, connection, TPageCommandEntries::Create(window), window);
        commands->ShowMessage = [this](const QString& text, bool) { messages << text; };
        // Later slots expect page.html to be the current page unless they load another one.
        load(http.Url(QStringLiteral("/page.html")));
    }
    // The browser goes with its parent window: this once crashed the engine while the
    // view, half destroyed, answered its own signals.
    void cleanupTestCase() { delete window; }
    // Clears messages so each slot checks only what it produced itself.
    void init() { messages.clear(); }

    void printGoesToPrinterOrReportsCancel() {
        const QString pdf = local("out.pdf");
        // Routes printing into a PDF file and confirms, so no printer or dialog is needed.
        commands->AskPrinter = [&](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        };
        commands->PrintBtnClick();
        // A successful print adds no message, and the file starts with the PDF signature.
        QVERIFY(messages.isEmpty());
        QVERIFY(QFileInfo(pdf).size() > 0);
        QVERIFY(ReadWholeFile(pdf).startsWith("%PDF"));
        // Returning false acts as the user cancelling, which is reported as "Canceled by User".
        commands->AskPrinter = [](QPrinter&) { return false; };
        commands->PrintBtnClick();
        QCOMPARE(messages, QStringList{QStringLiteral("Canceled by User")});
    }

    void saveAsWritesThePageOrTellsWhy() {
        // A page with a picture: "complete" saves it with a folder of resources, "HTML
        // only" the HTML alone, an archive one file.
        load(http.Url(QStringLiteral("/pictured.html")));
        using F = TPageCommands::TSaveFormat;
        struct Case {
            F format;
            const char* name;
            QStringList entries;
        };
        const Case cases[] = {
            {F::Complete, "complete.htm", {QStringLiteral("complete.htm"), QStringLiteral("complete_files")}},
            {F::HtmlOnly, "only.htm", {QStringLiteral("only.htm")}},
            {F::Archive, "archive.mht", {QStringLiteral("archive.mht")}},
        };
        for (const Case& c : cases) {
            // Each format is saved into its own folder, so entryList shows exactly what that
            // format wrote.
            const QString folder = local("saved-") + QString::fromLatin1(c.name);
            QDir().mkpath(folder);
            QString suggestion;
            // Records the suggested path, which ends with the page title plus ".htm", and answers
            // with the target path and format.
            commands->AskSavePath = [&](const QString& suggested) {
                suggestion = suggested;
                return TPageCommands::TSaveTarget{folder + QLatin1Char('/') + QString::fromLatin1(c.name), c.format};
            };
            commands->SaveAs1Click();
            QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));
            QVERIFY(suggestion.endsWith(QStringLiteral("/Pictured Page.htm")));
            // QDir lists sorted by name, and '.' sorts before '_', so complete.htm comes before
            // complete_files.
            QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), c.entries);
            const QByteArray saved = ReadWholeFile(folder + QLatin1Char('/') + QString::fromLatin1(c.name));
            QVERIFY(saved.contains("Picture text"));
            if (c.format == F::Complete)
                QVERIFY(!QDir(folder + QStringLiteral("/complete_files")).isEmpty());
            if (c.format == F::HtmlOnly) // the picture still points at the server
                QVERIFY(saved.contains("dot.png") && !saved.contains("only_files"));
        }

        // The parent folder does not exist, so saving fails and exactly one error message is
        // reported.
        commands->AskSavePath = [&](const QString&) {
            return TPageCommands::TSaveTarget{local("missing/copy.htm"), F::Complete};
        };
        commands->SaveAs1Click();
        QCOMPARE(messages.size(), 1);
        // The message text, including the "\r" inside it, must match as shown.
        QVERIFY(messages[0].startsWith(QStringLiteral("ERROR: Unable to show Save As dialog. \rEInOutError: ")));
        QVERIFY(messages[0].endsWith(QLatin1Char('.')));
        // A default TSaveTarget counts as a cancel and adds no message.
        commands->AskSavePath = [&](const QString&) { return TPageCommands::TSaveTarget{}; };
        commands->SaveAs1Click(); // cancelled: nothing
        QCOMPARE(messages.size(), 1);
        // Restores page.html for the slots that follow.
        load(http.Url(QStringLiteral("/page.html")));
    }

    void textSizeAndZoomAreSeparate() {
        // The chosen text size becomes the disabled entry, and the others become enabled again.
        commands->TextSizeClick(3);
        QVERIFY(!commands->Entries.TextSize[3]->isEnabled());
        QVERIFY(commands->Entries.TextSize[2]->isEnabled());
        commands->Zoom1Click();
        // After Zoom1Click, text size 3 is still marked and the paragraph is 20px. Font changes
        // apply asynchronously, hence QTRY.
        QVERIFY(commands->Entries.TextSize[3]->isChecked());
        QTRY_COMPARE(js("getComputedStyle(document.getElementById('p')).fontSize").toString(), QStringLiteral("20px"));

        commands->ZoomClick(4); // 50%
        // Text size and zoom act apart: the body zoom stays 0.5 while the text size alone brings
        // the font to 16px.
        commands->TextSizeClick(2);
        QCOMPARE(js("document.body.style.zoom").toString(), QStringLiteral("0.5"));
        QTRY_COMPARE(js("getComputedStyle(document.getElementById('p')).fontSize").toString(), QStringLiteral("16px"));
        QVERIFY(!commands->ZoomEntries[4]->isEnabled());
        QVERIFY(commands->ZoomEntries[2]->isEnabled());
    }

    // Each trigger flips both the mark and document.designMode, so two triggers end off.
    void designModeTwiceEndsOff() {
        commands->Entries.DesignMode1->trigger();
        QVERIFY(commands->Entries.DesignMode1->isChecked());
        QCOMPARE(js("document.designMode").toString(), QStringLiteral("on"));
        commands->Entries.DesignMode1->trigger();
        QVERIFY(!commands->Entries.DesignMode1->isChecked());
        QCOMPARE(js("document.designMode").toString(), QStringLiteral("off"));
    }

    void sourceOpensInANewTab() {
        // The source is not shown in the current browser; "view-source:" plus the current address
        // goes to OpenInNewTab.
        commands->ViewSource1Click();
        QCOMPARE(opened, QStringList{QStringLiteral("view-source:") + http.Url(QStringLiteral("/page.html"))});
    }

    void encodingIsMarkedOnlyWhenThePageTakesIt() {
        // A short text without a declared charset: the engine takes the charset given.
        load(QUrl::fromLocalFile(local("short.html")).toString());
        commands->Entries.Encoding[1]->trigger(); // Central European (ISO)
        QCOMPARE(TPageCommands::DocumentCharset(browser), QStringLiteral("ISO-8859-2"));
        // Decoded as ISO-8859-2, the bytes give exactly these letters.
        QCOMPARE(js("document.getElementById('p').textContent").toString(), QStringLiteral("ąśź ąśź ćśćąź"));
        QVERIFY(commands->Entries.Encoding[1]->isChecked());
        QVERIFY(!commands->Entries.Encoding[0]->isChecked());
        // "Western European (ISO)" is decoded by the engine as windows-1252: taken.
        commands->Entries.Encoding[2]->trigger();
        // The charset name is compared in lower case.
        QCOMPARE(TPageCommands::DocumentCharset(browser).toLower(), QStringLiteral("windows-1252"));
        QVERIFY(commands->Entries.Encoding[2]->isChecked());

        // A name the engine does not know ("iso-2022-kr") and the empty name of
        // "Chinese Traditional (Big5)" are refused: the mark stays, nothing reloads.
        for (int refused : {9, 7}) {
            commands->Entries.Encoding[size_t(refused)]->trigger();
            // Busy stays false, which shows that no reload was started.
            QVERIFY(!browser->Busy());
            QVERIFY(!commands->Entries.Encoding[size_t(refused)]->isChecked());
            QVERIFY(commands->Entries.Encoding[2]->isChecked());
        }

        // Pages the engine decodes otherwise keep their charset, and the entry asked for
        // stays unmarked: a long Polish text (the engine's detection finds windows-1250)
        // and a page that declares UTF-8.
        for (const char* page : {"latin2.html", "declared.html"}) {
            load(QUrl::fromLocalFile(local(page)).toString());
            // Both pages keep their own charset, and Encoding[2] stays marked from the step above.
            const QString before = TPageCommands::DocumentCharset(browser);
            commands->Entries.Encoding[1]->trigger();
            QCOMPARE(TPageCommands::DocumentCharset(browser), before);
            QVERIFY(before != QLatin1String("ISO-8859-2"));
            QVERIFY(!commands->Entries.Encoding[1]->isChecked());
            QVERIFY(commands->Entries.Encoding[2]->isChecked());
        }

        // Automatic takes the mark back, leaving the encoding state as later slots expect.
        commands->Entries.Encoding[0]->trigger(); // back to Automatic
        QVERIFY(commands->Entries.Encoding[0]->isChecked());
    }

    void offlineBlocksTheNetworkButNotFiles() {
        commands->Entries.OfflineMode1->trigger();
        // The first trigger turns the shared connection state offline.
        QVERIFY(connection.Offline());
        load(http.Url(QStringLiteral("/page.html?offline")));
        // The network load is blocked, so the page has no paragraph.
        QVERIFY(js("document.getElementById('p') === null").toBool());
        // Local files still load while offline.
        load(QUrl::fromLocalFile(local("page.html")).toString());
        QCOMPARE(js("document.getElementById('p').textContent").toString(), QStringLiteral("Hello text"));
        // The second trigger turns the connection back on, and the same server page loads again.
        commands->Entries.OfflineMode1->trigger();
        QCOMPARE(connection.State(), TConnectionState::INTERNET_STATE_CONNECTED);
        load(http.Url(QStringLiteral("/page.html?online")));
        QCOMPARE(js("document.getElementById('p').textContent").toString(), QStringLiteral("Hello text"));
    }

    // A host whose active browser is null: each command below must do nothing.
    void commandsWithoutABrowserDoNothing() {
        TPageCommandHost none;
        none.ActiveBrowser = [] { return static_cast<TEmbeddedWB*>(nullptr); };
        none.OpenInNewTab = [this](const QString& url) { opened << url; };
        TPageCommands idle(none, connection, TPageCommandEntries::Create(window), window);
        idle.ShowMessage = [this](const QString& text, bool) { messages << text; };
        // Even if printing got as far as asking, the answer false would add "Canceled by User";
        // the empty list shows it never got there.
        idle.AskPrinter = [](QPrinter&) { return false; };
        const int before = opened.size();
        idle.PrintBtnClick();
        idle.ViewSource1Click();
        idle.Entries.Encoding[5]->trigger();
        idle.Entries.DesignMode1->trigger();
        QVERIFY(messages.isEmpty());
        QCOMPARE(opened.size(), before);
        // The marks are untouched: Automatic stays checked, and neither Encoding[5] nor design
        // mode becomes checked.
        QVERIFY(idle.Entries.Encoding[0]->isChecked());
        QVERIFY(!idle.Entries.Encoding[5]->isChecked());
        QVERIFY(!idle.Entries.DesignMode1->isChecked());
    }

    // Popups start allowed, so the dialog opens with the box checked.
    void internetOptionsStoreTheStartPage() {
        TRegistry registry(local("registry"));
        bool popups = true;
        TInternetOptionsHost host;
        host.Registry = &registry;
        host.CurrentPage = [] { return QStringLiteral("http://example.test/"); };
        host.PopupsAllowed = [&] { return popups; };
        host.SetPopupsAllowed = [&](bool on) { popups = on; };
        TInternetOptionsDialog options(host, window);
        QVERIFY(options.cbPopups->isChecked());
        options.edStartPage->setText(QStringLiteral("http://start.test/"));
        options.cbPopups->setChecked(false);
        // Apply stores the start page and passes the cleared box to SetPopupsAllowed.
        options.Apply();
        QVERIFY(!popups);
        // A separate registry on the same folder reads the value, so it is stored in that folder
        // and not only in the dialog's own object.
        TRegistry reader(local("registry"));
        QVERIFY(reader.OpenKeyReadOnly(TInternetOptionsDialog::MainKey));
        QCOMPARE(reader.ReadString(TInternetOptionsDialog::StartPage), QStringLiteral("http://start.test/"));
        // A second dialog shows the stored start page as its initial text.
        TInternetOptionsDialog again(host, window);
        QCOMPARE(again.edStartPage->text(), QStringLiteral("http://start.test/"));
    }

    void internetOptionsReportAStartPageTheyCannotStore() {
        // The settings store's folder is a file: nothing can be written there.
        SaveFileAtomically(local("blocked"), "a file, not a folder");
        TRegistry registry(local("blocked"));
        TInternetOptionsHost host;
        host.Registry = &registry;
        TInternetOptionsDialog options(host, window);
        QStringList errors;
        options.ShowError = [&](const QString& text) { errors << text; };
        options.show();
        // With nothing changed, Apply writes nothing and so reports nothing, even though the store
        // cannot be written.
        options.Apply(); // unchanged: nothing to store, nothing to report
        QVERIFY(errors.isEmpty());
        options.edStartPage->setText(QStringLiteral("http://start.test/"));
        // OK as the user presses it: the failure is told and the dialog stays open.
        auto* ok = options.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        // The error is told once through ShowError. The dialog stays visible and is not accepted.
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith(QStringLiteral("The start page \"http://start.test/\" could not be stored.\n")),
                 qPrintable(errors[0]));
        QVERIFY(options.isVisible());
        QCOMPARE(options.result(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(TestPageCommands)
#include "test_pagecommands.moc"
