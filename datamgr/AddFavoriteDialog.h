#pragma once
// "Add Favorite": the name of the new shortcut (from the page title), the folder to put
// it in and a button for a new folder. OK writes the shortcut.
#include "datamgr/FavoritePrompts.h"
#include "datamgr/Favorites.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace datamgr {

class TFavoriteFolderTree;

class TAddFavoriteDialog : public QDialog {
    Q_OBJECT
public:
    // startFolder: the folder selected at first (the one the panel shows).
    TAddFavoriteDialog(const TFavorites& favorites, const QString& title, const QString& url, const QString& startFolder,
                       const TPrompts& prompts, QWidget* parent = nullptr);

    QLineEdit* edName;
    TFavoriteFolderTree* tvFolders;
    QPushButton* btnNewFolder;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    // The shortcut written (after OK).
    QString CreatedPath() const { return created; }

    void btnNewFolderClick();
    void btnOKClick();

private:
    TFavorites favorites;
    QString url;
    const TPrompts& prompts;
    QString created;
};

} // namespace datamgr
