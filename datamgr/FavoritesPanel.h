#pragma once
// TFavoritesPanel: the main window's side panel `PageControl1` (shown and hidden beside
// the splitter `Splitter1`) and its "Favorites" tab: the toolbar, the list `ListBox1`
// with its context menu `FavPopup`, the new-folder box `GroupBoxFolder`, and the
// favorites commands of the menus (export page, import/export wizard, organizer).
//
// Commands act on the folder the list shows. The Cookies and IP tabs belong to other
// modules: they fill PageControl1's pages 1 and 2 (tsCookies, tsUtil).
#include "datamgr/FavoritePrompts.h"
#include "datamgr/Favorites.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QTabWidget;
class QToolButton;
class TEmbeddedWB;

namespace datamgr {

class TFavoritesListView;

struct TFavoritesHost {
    QWidget* Window = nullptr;          // parent of the dialogs and of GroupBoxFolder
    QTabWidget* PageControl1 = nullptr; // the side panel; page 0 is the Favorites tab
    QSplitter* Splitter1 = nullptr;     // its handle is 3 pixels wide while the panel shows, else 0
    std::function<TEmbeddedWB*()> ActiveBrowser;
    std::function<void(const QString&)> OpenInNewTab; // a new tab, made active, loaded
    std::function<QString()> GetFavoritesFolder;      // asked on every use; "" = unknown
    std::function<void(QWidget*)> CenterInClient;     // places a floating box over Window
    QString ExeDir;                                   // where "newbook.htm" goes
    QString AppTitle = QStringLiteral("Quillmoor");
};

class TFavoritesPanel : public QObject {
    Q_OBJECT
public:
    explicit TFavoritesPanel(TFavoritesHost host, QObject* parent = nullptr);

    QWidget* tsFavorites;
    QWidget* tsCookies;
    QWidget* tsUtil;
    QToolButton* AddBtn;
    QToolButton* DeleteBtn;
    QToolButton* UpBtn;
    QToolButton* CloseBtn;
    TFavoritesListView* ListBox1;
    QMenu* FavPopup;
    QGroupBox* GroupBoxFolder;
    QLineEdit* Foldertxt;
    QPushButton* FolderOKbtn;
    QPushButton* FolderCancelbtn;

    // Message boxes and input boxes; tests answer them.
    TPrompts Prompts = TPrompts::Standard();

    bool PanelShown() const;
    QString GetFavoritesFolder() const;
    TFavorites Favorites() const;

    // Handlers.
    void ToolBtnFavoritesClick();
    void CloseBtnClick();
    void AddBtnClick();
    void DeleteBtnClick();
    void Rename1Click();
    void Makenewfolder1Click();
    void FolderOKbtnClick();
    void FolderCancelbtnClick();
    void RemoveFolder1Click();
    void UpBtnClick();
    void ExportFavorites1Click();
    void ImportExportFavorites1Click();
    void FavoritesOrganizer1Click();
    // A shortcut chosen in the list: its address goes to the active browser.
    void OpenFavorite(const QString& url);

    // How the dialogs (Add Favorite, organizer, wizard) are run: exec() unless replaced
    // (tests drive the dialog's buttons in their place).
    std::function<int(QDialog&)> ExecDialog = [](QDialog& d) { return d.exec(); };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildFavoritesTab();
    void buildFolderBox();
    // The list over the current Favorites folder; false when it is unknown.
    bool syncFolder();
    TFavoritesHost host;
};

} // namespace datamgr
