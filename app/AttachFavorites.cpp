// The favorites panel composed into the main window: the side panel's toggle on the
// toolbar and the tab menu, and the favorites entries of the Options and Tools menus.
#include "components/panels/FloatingPanel.h"
#include "app/MainMenu.h"
#include "app/Unit1.h"
#include "browser/TabSet.h"
#include "datamgr/FavoritesPanel.h"
#include "platform/Paths.h"

#include <QAction>
#include <QSplitter>
#include <QTabWidget>

void TfrmQuillmoor::attachFavorites(QSplitter* splitter) {
    datamgr::TFavoritesHost host;
    host.Window = this;
    host.PageControl1 = PageControl1;
    host.Splitter1 = splitter;
    host.ActiveBrowser = [this] { return ActiveBrowser(); };
    host.OpenInNewTab = [this](const QString& address) { Tabs->OpenInNewTab(address); };
    host.GetFavoritesFolder = [this] { return ShellFolder(registry, QStringLiteral("Favorites")); };
    host.CenterInClient = [this](QWidget* box) { CenterInClient(box, this); };
    host.ExeDir = ExeDir;
    FavoritesPanel = new datamgr::TFavoritesPanel(host, this);
    // The panel starts hidden, and with it the splitter's handle.
    splitter->setHandleWidth(FavoritesPanel->PanelShown() ? 3 : 0);

    datamgr::TFavoritesPanel* p = FavoritesPanel;
    QAction* button = findChild<QAction*>(QStringLiteral("ToolBtnFavorites"));
    button->setEnabled(true);
    connect(button, &QAction::triggered, p, &datamgr::TFavoritesPanel::ToolBtnFavoritesClick);
    // Favorites1Click: the tab menu's entry clicks the toolbar button.
    Menu->Wire(QStringLiteral("Tab"), QStringLiteral("Favorites"), [button] { button->trigger(); });
    Menu->Wire(QStringLiteral("Options"), QStringLiteral("Export Favorites"), [p] { p->ExportFavorites1Click(); });
    Menu->Wire(QStringLiteral("Tools"), QStringLiteral("Import/Export Favorites"), [p] { p->ImportExportFavorites1Click(); });
    Menu->Wire(QStringLiteral("Tools"), QStringLiteral("Favorites Organizer"), [p] { p->FavoritesOrganizer1Click(); });
    // "Import Favorites" stays disabled: the wizard imports.
}
