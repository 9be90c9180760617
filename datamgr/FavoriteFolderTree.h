#pragma once
// TFavoriteFolderTree: the Favorites folder as a tree (its folders, and with
// WithShortcuts its shortcuts too), the top item being the Favorites folder itself.
// Used by "Add Favorite", the organizer and the import/export wizard.
#include "datamgr/Favorites.h"

#include <QTreeWidget>

namespace datamgr {

class TFavoriteFolderTree : public QTreeWidget {
    Q_OBJECT
public:
    TFavoriteFolderTree(const TFavorites& favorites, bool withShortcuts, QWidget* parent = nullptr);

    // Re-reads the tree, keeping the selected path selected when it still exists.
    void Fill();
    // The selected entry's path and kind; the top when nothing is selected.
    QString SelectedPath() const;
    bool SelectedIsFolder() const;
    // The selected folder, or the folder holding the selected shortcut.
    QString SelectedFolder() const;
    void SelectPath(const QString& path);
    QTreeWidgetItem* ItemOf(const QString& path) const;

private:
    const TFavorites& favorites;
    bool withShortcuts;
};

} // namespace datamgr
