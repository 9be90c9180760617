#pragma once
// "Organize Favorites": the Favorites tree with its shortcuts; create a folder, rename,
// move to another folder, delete.
#include "datamgr/FavoritePrompts.h"
#include "datamgr/Favorites.h"

#include <QDialog>

class QPushButton;

namespace datamgr {

class TFavoriteFolderTree;

class TOrganizeFavoritesDialog : public QDialog {
    Q_OBJECT
public:
    TOrganizeFavoritesDialog(const TFavorites& favorites, const TPrompts& prompts, QWidget* parent = nullptr);

    TFavoriteFolderTree* tvFavorites;
    QPushButton* btnCreateFolder;
    QPushButton* btnRename;
    QPushButton* btnMove;
    QPushButton* btnDelete;
    QPushButton* btnClose;

    void btnCreateFolderClick();
    void btnRenameClick();
    void btnMoveClick();
    void btnDeleteClick();

    // Chooses the target of "Move to Folder..."; a folder tree dialog unless replaced.
    std::function<bool(QString& folder)> ChooseFolder;

signals:
    void Changed();

private:
    void updateButtons();
    bool chooseFolderDialog(QString& folder);
    TFavorites favorites;
    const TPrompts& prompts;
};

} // namespace datamgr
