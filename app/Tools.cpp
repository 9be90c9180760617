/*
 * Registers the main window's tools with the launcher and creates the system commands. For each of
 * six tools the launcher gets a name, a tab caption, an image and the controls that open it: a
 * menu entry or toolbar button, plus its entry in the "Tab" menu. It then gets a factory that
 * builds the tool's window under a given parent. The factories capture the tab set, the URL
 * history and the "New Page" action, so these must outlive the launcher.
 */
#include "app/Tools.h"

#include "app/MainMenu.h"
#include "app/SystemTools.h"
#include "app/ToolLauncher.h"
#include "browser/ImageList.h"
#include "browser/TabSet.h"
#include "datamgr/URL.h"
#include "ftp/ftp.h"
#include "grabber/GrabSite.h"
#include "mail/main.h"
#include "rss/reader.h"
#include "systools/ListView.h"

void RegisterTools(TToolLauncher& launcher, TMainMenu& menu, const TToolButtons& buttons, const TToolServices& s) {
    // Finds the entry of the given caption in the "Tab" menu; each tool uses it as its last launch
    // control.
    auto tab = [&menu](const char* caption) { return menu.Action(QStringLiteral("Tab"), QString::fromLatin1(caption)); };
    // name, tab caption ("" = the window's own caption), image, launch controls, caption after a switch
    launcher.Add(QStringLiteral("URL History"), QStringLiteral("URL History"), TImageList::UrlHistory,
                 {menu.Action(QStringLiteral("View"), QStringLiteral("View URL History")), tab("URL History")});
    launcher.Add(QStringLiteral("Email"), QString(), TImageList::Email, {buttons.value(QStringLiteral("EmailBtn")), tab("Email")},
                 QStringLiteral("Email"));
    launcher.Add(QStringLiteral("My PC"), QStringLiteral("My PC"), TImageList::MyPC,
                 {menu.Action(QStringLiteral("Tools"), QStringLiteral("My PC")), tab("My PC")});
    launcher.Add(QStringLiteral("FTP"), QStringLiteral("FTP"), TImageList::Ftp, {buttons.value(QStringLiteral("FTPbtn")), tab("FTP")});
    launcher.Add(QStringLiteral("RSS Reader"), QStringLiteral("RSS Reader"), TImageList::Rss,
                 {buttons.value(QStringLiteral("RSSbtn")), tab("RSS Reader")});
    launcher.Add(QStringLiteral("Grab Website"), QStringLiteral("Grab Website"), TImageList::MyPC,
                 {menu.Action(QStringLiteral("Options"), QStringLiteral("Grab Website")), tab("Grab Website")});

    // Factories of the tools that are built.
    launcher.SetFactory(QStringLiteral("Grab Website"), [](QWidget* parent) { return new TfrmGrabSite(parent); });
    launcher.SetFactory(QStringLiteral("RSS Reader"), [](QWidget* parent) { return new TfrmReader(parent); });
    // The folder is copied into the Email factory, but the tab set is captured by reference. It
    // must outlive the factory and every mail window whose address callback opens new tabs in it.
    const QString exeDir = s.ExeDir;
    TTabSet& tabs = s.Tabs;
    launcher.SetFactory(QStringLiteral("Email"), [exeDir, &tabs](QWidget* parent) {
        return TMainForm::Create(exeDir, parent, [&tabs](const QString& address) { tabs.OpenInNewTab(address); });
    });
    // The system commands of the menus live beside the tools.
    if (auto* window = qobject_cast<QWidget*>(menu.parent()))
        new TSystemTools(window, menu, s.Registry, s.Tabs, s.ExeDir); // owned by the window
    launcher.SetFactory(QStringLiteral("My PC"), [](QWidget* parent) { return new TfrmListView({}, parent); });
    TUrlHistory& history = s.History;
    QAction* newPage = menu.Action(QStringLiteral("Tab"), QStringLiteral("New Page"));
    // History and tabs are held by reference and the "New Page" action by pointer, so all three
    // must still exist whenever a URL History window is built or uses its host.
    launcher.SetFactory(QStringLiteral("URL History"), [&history, &tabs, newPage](QWidget* parent) {
        datamgr::TUrlHost host;
        host.NewPage = [newPage] { newPage->trigger(); }; // as the "New Page" button
        host.ActiveBrowser = [&tabs] { return tabs.ActiveBrowser(); };
        return new datamgr::TfrmURL(history, host, parent);
    });
    // The FTP window gets the standard dialogs bound to the same parent it is built under.
    launcher.SetFactory(QStringLiteral("FTP"), [](QWidget* parent) { return new TfrmFTP(TFtpDialogs::Standard(parent), parent); });
}
