#pragma once
// TFavoritesListView: one folder of the Favorites tree in a single read-only column
// whose caption is the Favorites folder's name. Double-click or Enter on a folder shows
// it, Backspace goes one level up; on a shortcut it raises OpenFavorite with the
// shortcut's address.
#include "datamgr/Favorites.h"

#include <QTreeWidget>

namespace datamgr {

class TFavoritesListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TFavoritesListView(QWidget* parent = nullptr);

    // The Favorites folder to show ("" = unknown: the list stays empty). Shows its top.
    void SetFavorites(const TFavorites& favorites);
    const TFavorites& Favorites() const { return favorites; }

    // The folder shown now.
    QString CurrentFolder() const { return folder; }
    // Shows a folder of the tree (the top when folder is not inside it).
    void ShowFolder(const QString& folder);
    // Re-reads the Favorites folder and shows its top level.
    void Reload();
    // Re-reads the shown folder (its top when it is gone), keeping the selection by name.
    void Refresh();
    // One level up; false at the top.
    bool GoUp();

    // The selected entry; false when none.
    bool SelectedEntry(TFavoriteEntry& entry) const;
    // Opens an entry as double-click does.
    void OpenEntry(const TFavoriteEntry& entry);

signals:
    void OpenFavorite(const QString& url, const QString& shortcutPath);
    void FolderShown(const QString& folder);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TFavorites favorites{QString()};
    QString folder;
};

} // namespace datamgr
