/*
 * Converts between the Favorites folder on disk and a bookmarks::TBookmarkTree. ReadFavoritesTree
 * lists folders through an explicit stack, then renumbers the collected nodes into document order.
 * The two export functions pass that tree to bookmarks::WriteBookmarkFile with different options
 * and save the bytes through SaveFileAtomically. ImportBookmarks goes the other way: it walks a
 * parsed tree in index order, maps each folder node to a directory it creates, and writes
 * shortcuts there. Names are checked against a per-directory cache that is filled from disk on
 * first use.
 */
#include "datamgr/FavoritesTransfer.h"

#include "datamgr/FavoriteNames.h"
#include "datamgr/Favorites.h"
#include "platform/Errors.h"
#include "platform/Files.h"

#include <QDir>
#include <QFileInfo>
#include <vector>

namespace datamgr {

using bookmarks::TBookmarkNode;
using bookmarks::TBookmarkTree;

TBookmarkTree ReadFavoritesTree(const TFavorites& favorites) {
    TBookmarkTree tree;
    // The root folder node at index 0; every top-level entry names index 0 as its parent.
    tree.Nodes.push_back({TBookmarkNode::Folder, QString(), QString(), QString(), -1, 0});
    // An unknown Favorites location yields a tree holding only the root.
    if (!favorites.Known())
        return tree;
    // Folders are listed when they are reached; each folder's entries follow its heading
    // at once, so the tree keeps "folders before shortcuts" order within a folder.
    struct Pending {
        QString path;
        int node;
    };
    // Folders still to be listed, each paired with the index of its node in nodes.
    std::vector<Pending> stack{{favorites.Root(), 0}};
    // Build children lists first, then lay them out depth-first without recursion.
    std::vector<std::vector<int>> children(1);
    // nodes and children grow together, so children[i] always holds the child indices of nodes[i].
    std::vector<TBookmarkNode> nodes{tree.Nodes[0]};
    while (!stack.empty()) {
        // Copied before pop_back, because the loop below pushes onto the same vector.
        const Pending p = stack.back();
        stack.pop_back();
        for (const TFavoriteEntry& e : favorites.List(p.path)) {
            // The check runs before each push and nodes counts the root. MaxBookmarkEntries
            // entries are accepted, and the next one throws.
            if (int(nodes.size()) > bookmarks::MaxBookmarkEntries)
                throw EInOutError(QStringLiteral("The Favorites folder holds more than %1 entries.").arg(bookmarks::MaxBookmarkEntries));
            TBookmarkNode node;
            node.Type = e.IsFolder ? TBookmarkNode::Folder : TBookmarkNode::Link;
            node.Title = e.Caption;
            node.Parent = p.node;
            // One level deeper than the folder being listed.
            node.Depth = nodes[size_t(p.node)].Depth + 1;
            if (!e.IsFolder)
                node.Url = TFavorites::ResolveShortcut(e.Path);
            nodes.push_back(node);
            children.emplace_back();
            const int index = int(nodes.size()) - 1;
            children[size_t(p.node)].push_back(index);
            // The stack is last-in-first-out, so sibling folders are listed in reverse order. That
            // is why sibling order is kept in children and not in nodes.
            if (e.IsFolder)
                stack.push_back({e.Path, index});
        }
    }
    // Document order: a parent before its children, siblings in listing order.
    std::vector<int> newIndex(nodes.size(), -1);
    // Maps indices in nodes to indices in tree.Nodes; -1 means not placed yet.
    newIndex[0] = 0;
    struct Frame {
        int node;
        size_t next;
    };
    // Each frame is a folder and a cursor into its children list, giving a depth-first walk
    // without recursion.
    std::vector<Frame> walk{{0, 0}};
    while (!walk.empty()) {
        // This reference is used only before the push at the end of the step, which may reallocate
        // walk.
        Frame& f = walk.back();
        if (f.next >= children[size_t(f.node)].size()) {
            walk.pop_back();
            continue;
        }
        const int child = children[size_t(f.node)][f.next++];
        TBookmarkNode node = nodes[size_t(child)];
        // The parent was always placed before its children, so its new index is already known.
        node.Parent = newIndex[size_t(node.Parent)];
        tree.Nodes.push_back(node);
        // Recorded before descending, so this folder's own children can find their parent's new
        // index.
        newIndex[size_t(child)] = int(tree.Nodes.size()) - 1;
        if (node.Type == TBookmarkNode::Folder)
            walk.push_back({child, 0});
    }
    return tree;
}

QByteArray FavoritesExportPage(const TFavorites& favorites, const QString& appTitle) {
    bookmarks::TBookmarkWriteOptions options;
    // The page form leaves out the doctype that ExportBookmarkFile keeps by default.
    options.Doctype = false;
    options.MadeWith = appTitle;
    options.Title = QStringLiteral("Exported Favorites");
    return bookmarks::WriteBookmarkFile(ReadFavoritesTree(favorites), options);
}

void ExportFavorites(const TFavorites& favorites, const QString& path, const QString& appTitle) {
    SaveFileAtomically(path, FavoritesExportPage(favorites, appTitle));
}

void ExportBookmarkFile(const TFavorites& favorites, const QString& path, const QString& appTitle) {
    bookmarks::TBookmarkWriteOptions options;
    options.MadeWith = appTitle;
    options.Title = QStringLiteral("Bookmarks");
    SaveFileAtomically(path, bookmarks::WriteBookmarkFile(ReadFavoritesTree(favorites), options));
}

namespace {
// The names in a folder as they are on disk now.
TNameSet namesIn(const QString& folder) {
    TNameSet names;
    // Hidden and system entries count too, and names are lowercased so that a clash is found
    // regardless of case.
    for (const QString& n : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        names.Taken.insert(n.toLower());
    return names;
}
} // namespace

TImportResult ImportBookmarks(const TFavorites& favorites, const QString& folder, const bookmarks::TBookmarkParse& parsed,
                              const std::function<void(int, int)>& progress) {
    // The target must be a known directory inside the Favorites folder before anything is written.
    if (!favorites.Known() || !favorites.Contains(folder) || !QFileInfo(folder).isDir())
        throw EInOutError(QStringLiteral("\"%1\" is not a folder inside the Favorites folder.").arg(folder));
    TImportResult result;
    result.Skipped = parsed.Skipped;
    const std::vector<TBookmarkNode>& nodes = parsed.Tree.Nodes;
    // Depth of the target below the Favorites root, counted as a difference in slashes. For
    // example, root "C:/U/Fav" and target "C:/U/Fav/Links" give 3 - 2 = 1.
    const int baseDepth = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()).count(QLatin1Char('/')) -
                          favorites.Root().count(QLatin1Char('/'));
    // Where each folder node's entries go; the names used in each target folder.
    std::vector<QString> target(nodes.size());
    // Depth below the Favorites root of the directory that holds each folder node's entries.
    std::vector<int> level(nodes.size(), 0);
    QHash<QString, TNameSet> names;
    // Reads a directory once and returns the cached set by reference, so every name chosen for
    // that directory goes through the same TNameSet.
    auto namesOf = [&names](const QString& dir) -> TNameSet& {
        auto it = names.find(dir);
        if (it == names.end())
            it = names.insert(dir, namesIn(dir));
        return *it;
    };
    // With no nodes the loop does nothing, and the result carries only Skipped.
    if (!nodes.empty()) {
        target[0] = folder;
        level[0] = baseDepth;
    }
    // The root is not counted. With 450 nodes, total is 449 and progress is reported at 200, 400
    // and 449.
    const int total = int(nodes.size()) - 1;
    for (size_t i = 1; i < nodes.size(); ++i) {
        if (progress && (i % 200 == 0 || int(i) == total))
            progress(int(i), total);
        const TBookmarkNode& node = nodes[i];
        const int parent = node.Parent;
        if (parent < 0 || size_t(parent) >= i || target[size_t(parent)].isEmpty())
            continue; // not in the tree (cannot happen with a parsed file)
        const QString& dir = target[size_t(parent)];
        if (node.Type == TBookmarkNode::Folder) {
            // A folder at the depth limit is not created; its entries go to the parent's directory
            // at the same level. Deeper folders therefore merge there as well.
            if (level[size_t(parent)] >= MaxImportDepth) {
                target[i] = dir;
                level[i] = level[size_t(parent)];
                ++result.Flattened;
                continue;
            }
            const QString name = UniqueFileName(SafeName(node.Title, false, QStringLiteral("New Folder")), false, namesOf(dir));
            // A failed mkdir stops the import; folders and shortcuts already written stay on disk.
            if (!QDir(dir).mkdir(name))
                throw EInOutError(QStringLiteral("Cannot create the folder \"%1\" in \"%2\".").arg(name, dir));
            target[i] = dir + QLatin1Char('/') + name;
            level[i] = level[size_t(parent)] + 1;
            ++result.Folders;
        } else {
            // A shortcut with no title is named after its URL.
            const QString name = UniqueFileName(SafeName(node.Title.isEmpty() ? node.Url : node.Title, true), true, namesOf(dir));
            TFavorites::WriteShortcut(dir + QLatin1Char('/') + name, node.Url);
            ++result.Links;
        }
    }
    return result;
}

} // namespace datamgr
