/*
 * A tree widget that mirrors the Favorites folder on disk. Fill reads it folder by folder through
 * TFavorites::List, and each item stores its absolute path and whether it is a folder. The
 * selection is tracked by path, so it survives a re-read. SelectPath finds an item by its cleaned
 * path, and SelectedFolder turns the selection into the folder where new entries go.
 */
#include "datamgr/FavoriteFolderTree.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QStyle>
#include <QTreeWidgetItemIterator>
#include <vector>

namespace datamgr {

namespace {
constexpr int PathRole = Qt::UserRole;
constexpr int FolderRole = Qt::UserRole + 1;
// Cap on the items Fill adds; shortcuts left out do not count toward it.
constexpr int MaxShownEntries = 20000;
} // namespace

TFavoriteFolderTree::TFavoriteFolderTree(const TFavorites& f, bool shortcuts, QWidget* parent)
    : QTreeWidget(parent), favorites(f), withShortcuts(shortcuts) {
    setColumnCount(1);
    header()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    Fill();
}

void TFavoriteFolderTree::Fill() {
    const QString selected = currentItem() ? currentItem()->data(0, PathRole).toString() : QString();
    clear();
    if (!favorites.Known())
        return;
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon linkIcon = style()->standardIcon(QStyle::SP_FileLinkIcon);
    auto* top = new QTreeWidgetItem(this, QStringList{QFileInfo(favorites.Root()).fileName()});
    top->setIcon(0, folderIcon);
    top->setData(0, PathRole, favorites.Root());
    top->setData(0, FolderRole, true);
    // A stack of folders still to read. Each child is added under its own parent, so the tree
    // shows List's order even though folders are read depth first.
    std::vector<QTreeWidgetItem*> pending{top};
    int shown = 0;
    // The cap is checked between folders, so one folder can carry the count past it; folders still
    // pending at that point stay without children.
    while (!pending.empty() && shown < MaxShownEntries) {
        QTreeWidgetItem* parentItem = pending.back();
        pending.pop_back();
        for (const TFavoriteEntry& e : favorites.List(parentItem->data(0, PathRole).toString())) {
            if (!e.IsFolder && !withShortcuts)
                continue;
            auto* item = new QTreeWidgetItem(parentItem, QStringList{e.Caption});
            item->setIcon(0, e.IsFolder ? folderIcon : linkIcon);
            item->setData(0, PathRole, e.Path);
            item->setData(0, FolderRole, e.IsFolder);
            ++shown;
            if (e.IsFolder)
                pending.push_back(item);
        }
    }
    top->setExpanded(true);
    // Restores the earlier selection, or selects the top when there was none or it is gone.
    SelectPath(selected.isEmpty() ? favorites.Root() : selected);
}

QTreeWidgetItem* TFavoriteFolderTree::ItemOf(const QString& path) const {
    // Both sides are cleaned, so "a/b/" and "a/b" match; the walk covers every item and returns
    // the first match.
    const QString clean = QDir::cleanPath(path);
    for (QTreeWidgetItemIterator it(const_cast<TFavoriteFolderTree*>(this)); *it; ++it)
        if (QDir::cleanPath((*it)->data(0, PathRole).toString()) == clean)
            return *it;
    return nullptr;
}

void TFavoriteFolderTree::SelectPath(const QString& path) {
    QTreeWidgetItem* item = ItemOf(path);
    if (!item && topLevelItemCount() > 0)
        item = topLevelItem(0);
    if (!item)
        return;
    // Ancestors are expanded so the chosen item can be seen.
    for (QTreeWidgetItem* p = item->parent(); p; p = p->parent())
        p->setExpanded(true);
    setCurrentItem(item);
}

QString TFavoriteFolderTree::SelectedPath() const {
    return currentItem() ? currentItem()->data(0, PathRole).toString() : favorites.Root();
}

// No selection counts as a folder, matching SelectedPath's fallback to the root.
bool TFavoriteFolderTree::SelectedIsFolder() const { return !currentItem() || currentItem()->data(0, FolderRole).toBool(); }

QString TFavoriteFolderTree::SelectedFolder() const {
    // For a shortcut, this is the folder that holds it.
    return SelectedIsFolder() ? SelectedPath() : QFileInfo(SelectedPath()).absolutePath();
}

} // namespace datamgr
