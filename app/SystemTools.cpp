/*
 * TSystemTools carries the handlers of the Options, Help, Tools and Windows menu entries that deal
 * with the system. The constructor sets std::function members for dialogs, opening files and
 * starting programs, which every handler calls, and then wires its entries in the shared
 * TMainMenu. Entries from the launch table are wired generically; their enabled state and tool
 * tips are recomputed from the task-manager policy and the programs found each time a menu opens.
 * Registry changes go to per-user stores opened beside the main registry's hive file.
 */
#include "app/SystemTools.h"

#include "app/MainMenu.h"
#include "browser/TabSet.h"
#include "platform/DefaultBrowser.h"
#include "platform/ErrorReport.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/ProgramIcon.h"
#include "platform/Registry.h"
#include "platform/ScreenCapture.h"
#include "platform/Shell.h"
#include "systools/About.h"
#include "systools/LaunchTable.h"
#include "systools/SystemFacts.h"
#include "systools/Tweaks.h"
#include "systools/UpdateDialog.h"
#include "components/webcopy/WebCopy.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QScreen>
#include <QInputDialog>
#include <QMenu>
#include <QProcess>
#include <QAction>
#include <QMessageBox>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <QWebEngineProfile>

const QString TSystemTools::ProductPage = QStringLiteral("https://quillmoor.example/");
const QString TSystemTools::FeedbackAddress = QStringLiteral("feedback@quillmoor.example");
const QString TSystemTools::WindowsUpdateHost = QStringLiteral("update.microsoft.com");
const QString TSystemTools::DefaultUpdateUrl = QStringLiteral("https://quillmoor.example/update/Quillmoor.zip");


namespace {
// Read and written in the current-user store opened beside the hive file, not in the main registry
// object.
const QString PolicyKey = QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System");
// The entries that start a task manager; "Allow Task Manager" off disables them.
bool IsTaskManagerEntry(const Launch::Entry& e) {
    // Launch captions may carry their submenu, hence "Short Cuts|System Performance".
    return e.Caption == QLatin1String("Open Task Manager") || e.Caption == QLatin1String("Short Cuts|System Performance");
}
} // namespace

// The menu, registry and tab set are held by reference and must outlive this object.
TSystemTools::TSystemTools(QWidget* w, TMainMenu& menu, TRegistry& r, TTabSet& t, const QString& exe)
    : QObject(w), menu(menu), window(w), registry(r), tabs(t), exeDir(exe) {
    // Cancel is the default button, so Enter alone does not confirm.
    AskOkCancel = [this](const QString& text) {
        return QMessageBox::question(window, QApplication::applicationName(), text,
                                     QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) == QMessageBox::Ok;
    };
    // value is in and out: it seeds the field and changes only when OK is pressed.
    InputQuery = [this](const QString& title, const QString& prompt, QString& value) {
        bool ok = false;
        const QString text = QInputDialog::getText(window, title, prompt, QLineEdit::Normal, value, &ok);
        if (ok)
            value = text;
        return ok;
    };
    Message = [this](const QString& text) { QMessageBox::information(window, QApplication::applicationName(), text); };
    ErrorReport = [](const QString& text) { TApplication::Report(text); };
    Open = [](const QString& target) { return ShellOpen(target); };
    SaveFileName = [this](const QString& proposed) {
        return QFileDialog::getSaveFileName(window, QStringLiteral("Save Screen To File"), proposed,
                                            QStringLiteral("Bitmap (*.bmp)"));
    };
    WebCopy1 = new TWebCopy(this);
    UpdateFileDate = QDateTime(QDate(2006, 11, 8), QTime(0, 0), Qt::UTC);
    // Falls back to the home folder when no downloads folder is reported.
    DownloadFolder = SpecialFolderPath(SpecialFolder::Downloads);
    if (DownloadFolder.isEmpty())
        DownloadFolder = SpecialFolderPath(SpecialFolder::Home);
    StartProgram = [](const QString& program, const QStringList& arguments) {
        return QProcess::startDetached(program, arguments);
    };

    const QString options = QStringLiteral("Options"), help = QStringLiteral("Help");
    menu.Wire(options, QStringLiteral("Set as Default Browser"), [this] { SetasDefaultBrowser1Click(); });
    menu.Wire(options, QStringLiteral("Set Home Page for Browser"), [this] { SetHomePageforBrowser1Click(); });
    menu.Wire(QStringLiteral("Tools"), QStringLiteral("Utilities|Windows Uptime?"), [this] { WindowsUptime1Click(); });
    menu.Wire(help, QStringLiteral("About"), [this] { About1Click(); });
    menu.Wire(help, QStringLiteral("IE version"), [this] { IEversion1Click(); });
    menu.Wire(help, QStringLiteral("Visit Quillmoor page"), [this] { VisitQuillmoorpage1Click(); });
    menu.Wire(help, QStringLiteral("Feedback"), [this] { Feedback1Click(); });
    menu.Wire(help, QStringLiteral("Windows Update"), [this] { WindowsUpdate1Click(); });
    menu.Wire(help, QStringLiteral("Technical Problem"), [this] { echnicalProblem1Click(); });
    menu.Wire(help, QStringLiteral("License"), [this] { License1Click(); });
    menu.Wire(QStringLiteral("Tools"), QStringLiteral("Save Screen To File"), [this] { SaveScreenToFile1Click(); });
    menu.Wire(QStringLiteral("Windows"), QStringLiteral("Task Bar"), [this] { HideTaskBar1Click(); });
    menu.Wire(help, QStringLiteral("Check for Update"), [this] { CheckforUpdate1Click(); });
    // Triggers the Help entry rather than calling the handler, so both entries take one path.
    menu.Wire(QStringLiteral("Tab"), QStringLiteral("Check for Update"), [this] {
        this->menu.Action(QStringLiteral("Help"), QStringLiteral("Check for Update"))->trigger();
    });
    // Made checkable here because "Tools|Utilities|Desktop Icons" is not in the menu's Checkable
    // list.
    if (QAction* icons = menu.Wire(QStringLiteral("Tools"), QStringLiteral("Utilities|Desktop Icons"),
                                   [this] { DesktopIcons1Click(); }))
        icons->setCheckable(true);
    // The marks are refreshed each time these menus open, since the desktop can change outside the
    // program, and once now for the start state.
    for (const char* name : {"Windows", "Tools|Utilities"})
        if (QMenu* sub = menu.Menu(QString::fromLatin1(name)))
            connect(sub, &QMenu::aboutToShow, this, &TSystemTools::RefreshDesktopMarks);
    RefreshDesktopMarks();

    // "Allow Task Manager" shows the policy's real state.
    if (QAction* allow = menu.Wire(QStringLiteral("Windows"), QStringLiteral("Allow Task Manager"),
                                   [this] { DisableTaskManager1Click(); }))
        allow->setChecked(TaskManagerAllowed());
    // Menu and caption are copied into each lambda so the click can find the table entry again;
    // entries with no matching action are skipped by Wire.
    for (const Launch::Entry& e : Launch::Table()) {
        const QString m = e.Menu, c = e.Caption;
        menu.Wire(m, c, [this, m, c] { LaunchClick(m, c); });
    }
    // Tool tips are made visible so a grey entry shows why it is off.
    for (const char* name : {"Windows", "Tools", "Tools|Games", "Tools|Short Cuts", "Help"})
        if (QMenu* sub = menu.Menu(QString::fromLatin1(name))) {
            sub->setToolTipsVisible(true);
            connect(sub, &QMenu::aboutToShow, this, &TSystemTools::RefreshLaunchers);
        }
    RefreshLaunchers();
}

// A missing key, a failed read or any value but "1" counts as allowed: " 1 " (trimmed to "1")
// disables, "0" or "" allows.
bool TSystemTools::TaskManagerAllowed() const {
    TRegistry user(QFileInfo(registry.HiveFile()).path(), RootKey::HKEY_CURRENT_USER);
    if (!user.OpenKeyReadOnly(PolicyKey))
        return true;
    try {
        return user.ReadString(QStringLiteral("DisableTaskMgr")).trimmed() != QLatin1String("1");
    } catch (const Exception&) {
        return true;
    }
}

// Toggles the stored policy: writes "1" when allowed, deletes the value when not. The check mark
// is then read back from the store, so it shows what was stored even after an error.
void TSystemTools::DisableTaskManager1Click() {
    QAction* allow = menu.Action(QStringLiteral("Windows"), QStringLiteral("Allow Task Manager"));
    try {
        TRegistry user(QFileInfo(registry.HiveFile()).path(), RootKey::HKEY_CURRENT_USER);
        // The second argument creates the key when it is missing.
        if (!user.OpenKey(PolicyKey, true))
            throw ERegistryException(QStringLiteral("The task-manager policy could not be stored."));
        if (TaskManagerAllowed())
            user.WriteString(QStringLiteral("DisableTaskMgr"), QStringLiteral("1"));
        else
            user.DeleteValue(QStringLiteral("DisableTaskMgr"));
        user.CloseKey();
    } catch (const Exception& e) {
        ErrorReport(e.Message);
    }
    if (allow)
        allow->setChecked(TaskManagerAllowed());
    RefreshLaunchers();
}

// The checks run in order: the task-manager policy first, then entries with neither programs nor a
// MIME type, then resolution on this system; on is set only inside the last test, so every earlier
// case leaves the entry disabled.
void TSystemTools::RefreshLaunchers() {
    const Launch::Places places = Launch::Places::FromEnvironment();
    const bool taskManager = TaskManagerAllowed();
    for (const Launch::Entry& e : Launch::Table()) {
        QAction* a = menu.Action(e.Menu, e.Caption);
        if (!a)
            continue;
        QString tip;
        bool on = false;
        if (IsTaskManagerEntry(e) && !taskManager)
            tip = QStringLiteral("Turned off by \"Allow Task Manager\" (for this program only).");
        else if (e.Programs.isEmpty() && e.MimeType.isEmpty())
            tip = QStringLiteral("This tool has no counterpart on this system.");
        else if (!(on = !Launch::Resolve(e, places).IsEmpty()))
            tip = e.Package.isEmpty() ? QStringLiteral("No application is set up for %1.").arg(e.MimeType)
                                      : QStringLiteral("Not installed: install the package \"%1\".").arg(e.Package);
        a->setEnabled(on);
        a->setToolTip(tip);
    }
}

// The policy is read again at click time rather than relied on from the entry's enabled state.
void TSystemTools::LaunchClick(const QString& menuName, const QString& caption) {
    const Launch::Entry* e = Launch::Find(menuName, caption);
    if (!e)
        return;
    if (IsTaskManagerEntry(*e) && !TaskManagerAllowed())
        return;
    const Launch::Command c = Launch::Resolve(*e, Launch::Places::FromEnvironment());
    // An empty resolution and a failed start give the same error, named by the caption's last
    // part: "Short Cuts|System Performance" gives "System Performance".
    if (c.IsEmpty() || !StartProgram(c.Program, c.Arguments))
        ErrorReport(QStringLiteral("Could not start the program for \"%1\".").arg(caption.section(u'|', -1)));
}

void TSystemTools::WindowsUpdate1Click() {
    tabs.OpenInNewTab(QStringLiteral("https://") + WindowsUpdateHost +
                      QStringLiteral("/windowsupdate/v6/default.aspx?ln=en-us"));
}

void TSystemTools::SetasDefaultBrowser1Click() {
    if (!AskOkCancel(QStringLiteral("Do you want to set Quillmoor as the default Web Browser?")))
        return;
    try {
        // The class entries go beside the user's store, as HKEY_CLASSES_ROOT.
        TRegistry classes(QFileInfo(registry.HiveFile()).path(), RootKey::HKEY_CLASSES_ROOT);
        // The same folder as the class store, but the current-user root.
        TRegistry user(QFileInfo(registry.HiveFile()).path(), RootKey::HKEY_CURRENT_USER);
        DefaultBrowser::Register(QCoreApplication::applicationFilePath(), classes, user);
        InstallUserIcons(); // the entry's icon, for a program that was not installed
        Message(QStringLiteral("Quillmoor is now the default web browser."));
    } catch (const Exception& e) {
        ErrorReport(e.Message);
    }
}

void TSystemTools::SetHomePageforBrowser1Click() {
    QString page;
    // The field starts empty; Cancel stores nothing.
    if (!InputQuery(QStringLiteral("Set Browser Homepage"), QStringLiteral("Enter address for new homepage: "), page))
        return;
    try {
        TRegistry user(QFileInfo(registry.HiveFile()).path(), RootKey::HKEY_CURRENT_USER);
        Tweaks::SetStartPage(user, page);
    } catch (const Exception& e) {
        ErrorReport(e.Message);
    }
}

void TSystemTools::WindowsUptime1Click() {
    // A negative value means the uptime could not be read.
    const qint64 ms = SystemFacts::UptimeMilliseconds(FactsRoot);
    Message(QStringLiteral("Windows was up for: ") +
            (ms < 0 ? QStringLiteral("unknown") : SystemFacts::FormatUptime(quint64(ms))));
}

void TSystemTools::About1Click() {
    TAbout about(window, FactsRoot);
    bool openPage = false;
    // The signal only sets a flag during the modal loop; the page opens after exec returns, when
    // the stack-held dialog is closed.
    connect(&about, &TAbout::ProductPageRequested, this, [&openPage] { openPage = true; });
    about.exec();
    if (openPage)
        VisitQuillmoorpage1Click();
}

void TSystemTools::IEversion1Click() {
    // The engine names its version in its user agent ("Chrome/102.0.5005.177").
    const QString agent = QWebEngineProfile::defaultProfile()->httpUserAgent();
    // With no Chrome token in the agent, the version reads "unknown".
    const auto m = QRegularExpression(QStringLiteral("Chrome/([0-9.]+)")).match(agent);
    Message(QStringLiteral("Qt WebEngine %1, Chromium %2")
                .arg(QString::fromLatin1(qVersion()), m.hasMatch() ? m.captured(1) : QStringLiteral("unknown")));
}

void TSystemTools::VisitQuillmoorpage1Click() { tabs.OpenInNewTab(ProductPage); }

void TSystemTools::Feedback1Click() {
    // The subject goes in as a query item of the mailto address.
    QUrl mail(QStringLiteral("mailto:") + FeedbackAddress);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), QStringLiteral("Quillmoor's Feedback!"));
    mail.setQuery(query);
    if (!Open(mail.toString()))
        ErrorReport(QStringLiteral("No mail program could start a message to %1.").arg(FeedbackAddress));
}

// The help texts ship with the program: beside it, or in its installed data folder.
void TSystemTools::OpenHelpText(const QString& name) {
    // An empty path means the file was found in neither place.
    const QString path = ResourceFile(name, exeDir);
    if (path.isEmpty())
        ErrorReport(QStringLiteral("The help text \"%1\" is missing.").arg(name));
    else if (!Open(path))
        ErrorReport(QStringLiteral("No program could open \"%1\".").arg(path));
}

// HelpTexts[0] is the technical-problem text and HelpTexts[1] the license.
void TSystemTools::echnicalProblem1Click() { OpenHelpText(HelpTexts[0]); }

void TSystemTools::License1Click() { OpenHelpText(HelpTexts[1]); }

void TSystemTools::SaveScreenToFile1Click() {
    // The whole screen first, then the dialog (which would otherwise be in the picture).
    const QImage shot =
        CaptureScreen(window && window->screen() ? window->screen() : QGuiApplication::primaryScreen());
    if (shot.isNull()) {
        ErrorReport(QStringLiteral("Nothing could be captured from the screen."));
        return;
    }
    // mkpath also succeeds when the folder exists already.
    const QString folder = exeDir + QStringLiteral("/Screen");
    QDir().mkpath(folder);
    QString file = SaveFileName(folder + QStringLiteral("/ScreenDump.bmp"));
    if (file.isEmpty())
        return;
    // ".bmp" is appended only when missing, case-insensitively: "dump" becomes "dump.bmp",
    // "dump.BMP" stays.
    if (!file.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive))
        file += QStringLiteral(".bmp");
    try {
        SaveBitmapFile(file, shot);
    } catch (const Exception& e) {
        ErrorReport(e.Message);
    }
}

// Each key splits at its first bar: "Windows|Task Bar" gives menu "Windows", caption "Task Bar";
// "Tools|Utilities|Desktop Icons" gives "Tools" and "Utilities|Desktop Icons".
void TSystemTools::RefreshDesktopMarks() {
    const std::pair<const char*, TDesktopWindows::Kind> marks[] = {
        {"Windows|Task Bar", TDesktopWindows::Kind::Panels},
        {"Tools|Utilities|Desktop Icons", TDesktopWindows::Kind::Desktop}};
    for (const auto& [key, kind] : marks) {
        const QString k = QString::fromLatin1(key);
        QAction* a = menu.Action(k.section(u'|', 0, 0), k.section(u'|', 1));
        if (!a)
            continue;
        const bool found = desktopWindows.Exists(kind);
        a->setEnabled(found);
        a->setToolTip(found ? QString() : QStringLiteral("The desktop shows no such window."));
        // Checked only when the window exists and is visible.
        a->setChecked(found && desktopWindows.IsVisible(kind));
    }
}

void TSystemTools::HideTaskBar1Click() {
    // Flips the current visibility, then reads the marks back.
    desktopWindows.SetVisible(TDesktopWindows::Kind::Panels, !desktopWindows.IsVisible(TDesktopWindows::Kind::Panels));
    RefreshDesktopMarks();
}

void TSystemTools::DesktopIcons1Click() {
    desktopWindows.SetVisible(TDesktopWindows::Kind::Desktop,
                              !desktopWindows.IsVisible(TDesktopWindows::Kind::Desktop));
    RefreshDesktopMarks();
}

// Taken from "Mail.ini" beside the program; a missing or blank value gives DefaultUpdateUrl.
QString TSystemTools::UpdateUrl() const {
    const QString configured =
        TIniFile(exeDir + QStringLiteral("/Mail.ini"))
            .ReadString(QStringLiteral("Update"), QStringLiteral("Url"), QString())
            .trimmed();
    return configured.isEmpty() ? DefaultUpdateUrl : configured;
}

// One download at a time: while one runs, a second click brings its window forward.
void TSystemTools::CheckforUpdate1Click() {
    // A new download starts only when none runs; Start refuses an address that is not an http or
    // https file address.
    if (!WebCopy1->IsBusy()) {
        const QString address = UpdateUrl();
        if (!WebCopy1->Start({address, DownloadFolder, true, UpdateFileDate})) {
            ErrorReport(QStringLiteral("The update address \"%1\" is not an http or https address of a file "
                                       "(\"Mail.ini\", section \"Update\", key \"Url\").")
                            .arg(address));
            return;
        }
        // Deleting through the guarded pointer nulls it, so the check below builds a fresh dialog
        // for the new download.
        delete updateDialog.data(); // the window of an earlier download
    }
    // The dialog deletes itself on close and the guarded pointer goes null, so a later click
    // builds a new one.
    if (!updateDialog) {
        updateDialog = new TWebCopyDialog(*WebCopy1, window);
        updateDialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    updateDialog->show();
    updateDialog->raise();
    updateDialog->activateWindow();
}
