/*
 * Shows one folder of a TFavorites tree as a flat, single-column, read-only list, and moves
 * through the tree on activation and on keys. ShowFolder is the only method that rebuilds the
 * rows. It falls back to the root when the requested path is not a directory inside the tree,
 * stores each entry's path and folder flag in item data roles, and announces the result through
 * FolderShown. Reload, Refresh, GoUp and OpenEntry all go through ShowFolder and then restore a
 * selection by matching caption text. Activation, by double-click or by Enter through
 * keyPressEvent, rebuilds a TFavoriteEntry from a row's roles and passes it to OpenEntry.
 */
#include "datamgr/FavoritesListView.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>

namespace datamgr {

namespace {
// Each row carries its full path and folder flag, so SelectedEntry and activation can rebuild a
// TFavoriteEntry without reading the disk again.
constexpr int PathRole = Qt::UserRole;
constexpr int FolderRole = Qt::UserRole + 1;
} // namespace

TFavoritesListView::TFavoritesListView(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("ListBox1"));
    setColumnCount(1);
    setRootIsDecorated(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformRowHeights(true);
    header()->setStretchLastSection(true);
    setHeaderLabel(QString());
    connect(this, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        if (!item)
            return;
        OpenEntry({item->text(0), item->data(0, PathRole).toString(), item->data(0, FolderRole).toBool()});
    });
}

void TFavoritesListView::SetFavorites(const TFavorites& f) {
    favorites = f;
    // The caption is the root's last path component, for example "Favorites" for a root ending in
    // "/Favorites".
    setHeaderLabel(f.Known() ? QFileInfo(f.Root()).fileName() : QString());
    Reload();
}

void TFavoritesListView::ShowFolder(const QString& path) {
    // Contains is called non-strictly, so the root itself is accepted. A folder that has since
    // been deleted fails isDir, and the root is shown instead; this is how Refresh copes with a
    // vanished folder.
    folder = favorites.Known() && favorites.Contains(path) && QFileInfo(path).isDir()
                 ? QDir::cleanPath(QFileInfo(path).absoluteFilePath())
                 : favorites.Root();
    clear();
    if (favorites.Known()) {
        const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
        const QIcon linkIcon = style()->standardIcon(QStyle::SP_FileLinkIcon);
        for (const TFavoriteEntry& e : favorites.List(folder)) {
            auto* item = new QTreeWidgetItem(this, QStringList{e.Caption});
            item->setIcon(0, e.IsFolder ? folderIcon : linkIcon);
            item->setData(0, PathRole, e.Path);
            item->setData(0, FolderRole, e.IsFolder);
            // A shortcut's tooltip is its resolved address, which is empty when the file holds
            // none.
            item->setToolTip(0, e.IsFolder ? e.Caption : TFavorites::ResolveShortcut(e.Path));
        }
    }
    emit FolderShown(folder);
}

void TFavoritesListView::Reload() { ShowFolder(favorites.Root()); }

void TFavoritesListView::Refresh() {
    // The selection is remembered by caption, not by path. The caption is only matched again when
    // it is non-empty.
    const QString selected = currentItem() ? currentItem()->text(0) : QString();
    ShowFolder(folder);
    const QList<QTreeWidgetItem*> same = findItems(selected, Qt::MatchExactly);
    if (!selected.isEmpty() && !same.isEmpty())
        setCurrentItem(same.first());
}

bool TFavoritesListView::GoUp() {
    // With no known root, or already at the top, there is nowhere to go.
    if (!favorites.Known() || folder == favorites.Root())
        return false;
    // For example, leaving ".../Favorites/News" shows ".../Favorites" and selects "News" there.
    const QString from = QFileInfo(folder).fileName();
    ShowFolder(QFileInfo(folder).absolutePath());
    const QList<QTreeWidgetItem*> same = findItems(from, Qt::MatchExactly);
    if (!same.isEmpty())
        setCurrentItem(same.first());
    return true;
}

bool TFavoritesListView::SelectedEntry(TFavoriteEntry& entry) const {
    const QList<QTreeWidgetItem*> items = selectedItems();
    if (items.isEmpty())
        return false;
    QTreeWidgetItem* item = items.first();
    entry = {item->text(0), item->data(0, PathRole).toString(), item->data(0, FolderRole).toBool()};
    return true;
}

void TFavoritesListView::OpenEntry(const TFavoriteEntry& entry) {
    if (entry.IsFolder) {
        ShowFolder(entry.Path);
        // Selecting the first row lets keyboard navigation continue inside the opened folder.
        if (topLevelItemCount() > 0)
            setCurrentItem(topLevelItem(0));
        return;
    }
    const QString url = TFavorites::ResolveShortcut(entry.Path);
    // A shortcut that yields no address does nothing.
    if (!url.isEmpty())
        emit OpenFavorite(url, entry.Path);
}

void TFavoritesListView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Backspace) {
        // Backspace is consumed even at the top, where GoUp returns false.
        GoUp();
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
        // Re-emitting itemActivated sends Enter through the same lambda as double-click.
        emit itemActivated(currentItem(), 0);
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

} // namespace datamgr
