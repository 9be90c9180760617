// The Cookies tab composed into the main window: the cookie mirror over the engine's
// cookie store, the tab in the side panel, its clock on the window's timer, and the
// Tools entries "Cookies", "Show Cookies Path" and "Show History Path".
#include "app/MainMenu.h"
#include "app/Unit1.h"
#include "components/browser/EmbeddedWB.h"
#include "components/cookies/CookieMirror.h"
#include "datamgr/CookiePanel.h"
#include "datamgr/FavoritesPanel.h"
#include "platform/Paths.h"

#include <QTabWidget>
#include <QTimer>
#include <QWebEngineProfile>

void TfrmQuillmoor::attachCookies() {
    // An off-the-record profile forgets its cookies at exit: its files would outlive them.
    QWebEngineProfile* profile = TEmbeddedWB::SharedProfile();
    if (profile && !profile->isOffTheRecord())
        CookieMirror = new cookies::TCookieMirror(profile->cookieStore(), ShellFolder(registry, QStringLiteral("Cookies")),
                                                  profile->persistentStoragePath() + QStringLiteral("/Cookies"), this);

    datamgr::TCookieHost host;
    host.Window = this;
    host.tsCookies = FavoritesPanel->tsCookies;
    host.GetCookieFolder = [this] { return ShellFolder(registry, QStringLiteral("Cookies")); };
    host.GetHistoryFolder = [this] { return ShellFolder(registry, QStringLiteral("History")); };
    if (CookieMirror)
        host.DeleteCookieFile = [m = CookieMirror](const QString& path) { return m->DeleteCookieFile(path); };
    host.ShowSidePanel = [this] {
        if (!FavoritesPanel->PanelShown())
            FavoritesPanel->ToolBtnFavoritesClick();
    };
    host.SelectCookiesTab = [this] { PageControl1->setCurrentWidget(FavoritesPanel->tsCookies); };
    CookiePanel = new datamgr::TCookiePanel(host, this);

    datamgr::TCookiePanel* p = CookiePanel;
    if (CookieMirror)
        connect(CookieMirror, &cookies::TCookieMirror::Changed, p, &datamgr::TCookiePanel::Refresh);
    connect(Timer1, &QTimer::timeout, p, &datamgr::TCookiePanel::Timer1Timer);
    Menu->Wire(QStringLiteral("Tools"), QStringLiteral("Cookies"), [p] { p->Cookie1Click(); });
    Menu->Wire(QStringLiteral("Tools"), QStringLiteral("Show Cookies Path"), [p] { p->ShowCookiesPath1Click(); });
    Menu->Wire(QStringLiteral("Tools"), QStringLiteral("Show History Path"), [p] { p->ShowHistoryPath1Click(); });
}
