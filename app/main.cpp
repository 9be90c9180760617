// Program entry: splash, single instance, main window, message loop.
#include "app/ExternalOpen.h"
#include "app/Splash.h"
#include "app/SystemTools.h"
#include "app/Unit1.h"
#include "app/WindowChrome.h"
#include "components/browser/EmbeddedWB.h"
#include "components/skin/TextFit.h"
#include "components/urlhistory/UrlHistory.h"
#include "mail/Composer.h"
#include "platform/ErrorReport.h"
#include "platform/InstanceChannel.h"
#include "platform/Paths.h"
#include "platform/ProgramIcon.h"
#include "platform/Registry.h"
#include "platform/SingleInstance.h"

#include <QDir>
#include <QMessageBox>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace {
// The files that ship with the program (skins, help texts). One that is found nowhere is
// said on the error output at start, so a broken installation shows at once; the command
// that needs it keeps its own behaviour when it is used.
void ReportMissingFiles(const QString& exeDir) {
    QStringList names;
    for (const TWindowChrome::Skin& skin : TWindowChrome::Skins)
        names << QString::fromLatin1(skin.file);
    names << TSystemTools::HelpTexts << TComposer::HelpFile;
    for (const QString& name : names)
        if (ResourceFile(name, exeDir).isEmpty())
            qWarning("Quillmoor: \"%s\" is missing; looked in %s", qUtf8Printable(name),
                     qUtf8Printable((QStringList{exeDir} + ResourceFolders()).join(QStringLiteral(", "))));
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication::setApplicationName(QStringLiteral("Quillmoor"));
    TEmbeddedWB::ChooseRenderer(argc, argv);
    TApplication app(argc, argv);
    TEmbeddedWB::RendererChosen();
    QApplication::setApplicationDisplayName(QStringLiteral("Quillmoor"));
    QGuiApplication::setDesktopFileName(QStringLiteral("quillmoor")); // the installed "quillmoor.desktop"
    QApplication::setWindowIcon(ProgramIcon());
    FitDialogCaptions(&app);

    auto* splash = new TfrmSplash;
    splash->show();
    splash->raise();
    splash->repaint();
    QCoreApplication::processEvents();

    // One address or file may be given; a running instance opens it in a tab.
    const QString address = TInstanceChannel::ArgumentAddress(FirstArgument(QCoreApplication::arguments()),
                                                              QDir::currentPath());
    TSingleInstance instance(QStringLiteral("Quillmoor"));
    TInstanceChannel channel(QStringLiteral("Quillmoor"));
    if (instance.AlreadyRunning()) {
        delete splash;
        if (!address.isEmpty() && TInstanceChannel::Send(channel.SocketPath(), address))
            return 0;
        QMessageBox::information(nullptr, QStringLiteral("Quillmoor"), QStringLiteral("This program is already running."));
        return 0;
    }

    // One persistent profile for every browser: cookies, cache and visited links last.
    auto* profile = new QWebEngineProfile(QStringLiteral("Quillmoor"), &app);
    profile->setPersistentStoragePath(UserDataFolder() + QStringLiteral("/WebEngine"));
    profile->setCachePath(UserDataFolder() + QStringLiteral("/WebEngine/Cache"));
    TEmbeddedWB::SetSharedProfile(profile);

    TRegistry registry(TRegistry::DefaultStoreFolder());
    // The URL history lives in the History shell folder; a file left where earlier versions
    // kept it is moved there (merged when both exist).
    QString historyMoveError;
    TUrlHistory history(TUrlHistory::MoveFile(UserDataFolder() + QStringLiteral("/History.json"),
                                              ShellFolder(registry, QStringLiteral("History")) + QStringLiteral("/History.json"),
                                              historyMoveError));
    int result = 0;
    {
        const QString exeDir = ComputeExeDir();
        ReportMissingFiles(exeDir);
        TfrmQuillmoor window(registry, history, exeDir);
        window.FormCreate();
        channel.Listen();
        QObject::connect(&channel, &TInstanceChannel::Received, &window,
                         [&window](const QString& a) { OpenFromOutside(window, a); });
        if (!address.isEmpty())
            QTimer::singleShot(0, &window, [&window, address] { OpenFromOutside(window, address); });
        splash->hide();
        delete splash;
        window.showMaximized();
        // The keyboard goes to the new window: a window manager may otherwise leave the
        // focus where it was when the splash went away, and typed keys go nowhere.
        window.activateWindow();
        // A damaged history file was kept aside at start: said once, over the window.
        QString historyError = history.TakeLoadError();
        if (!historyMoveError.isEmpty())
            historyError = historyError.isEmpty() ? historyMoveError : historyMoveError + QLatin1Char('\n') + historyError;
        if (!historyError.isEmpty())
            QTimer::singleShot(0, &window, [&window, historyError] {
                QMessageBox::warning(&window, QStringLiteral("Quillmoor"), historyError);
            });
        result = app.exec();
    }
    TEmbeddedWB::SetProgramEnding(true);
    delete profile;
    return result;
}
