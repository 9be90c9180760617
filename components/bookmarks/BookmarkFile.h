#pragma once
// Bookmark files in the HTML format every mainstream browser exports and imports
// ("<!DOCTYPE NETSCAPE-Bookmark-file-1>": nested <DL> lists of <DT><H3> folders and
// <DT><A HREF> links, <DD> descriptions).
//
// The tree is a flat list: every node names its parent by index, so neither reading a
// hostile file nested thousands of levels deep nor destroying the result recurses.
#include "platform/Errors.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace bookmarks {

struct TBookmarkNode {
    enum Kind { Folder, Link };
    Kind Type = Link;
    QString Title;
    QString Url;         // links only
    QString Description; // from a following <DD>, trimmed
    int Parent = -1;     // index into TBookmarkTree::Nodes; -1 for the root
    int Depth = 0;       // 0 for the root, 1 for its entries, ...
};

struct TBookmarkTree {
    // Nodes[0] is the root folder (the file itself); the others follow in document order,
    // so a parent always comes before its children.
    std::vector<TBookmarkNode> Nodes;
    int Links() const;
    int Folders() const; // without the root
};

// A bookmark file that is too big or holds too many entries.
class EBookmarkFile : public Exception {
public:
    using Exception::Exception;
};

constexpr qint64 MaxBookmarkFileBytes = 16 * 1024 * 1024;
constexpr int MaxBookmarkListDepth = 64;     // deeper folders become siblings in the deepest list
constexpr int MaxBookmarkEntries = 50000;    // folders and links together
constexpr int MaxBookmarkTitleChars = 1024;  // longer titles are cut
constexpr int MaxBookmarkUrlChars = 65536;   // longer addresses are dropped (counted in Skipped)

struct TBookmarkParse {
    TBookmarkTree Tree;
    int Skipped = 0; // links without a usable address
};

// Reads a bookmark file's text. Text that is not UTF-8 is read as Latin-1. Folders
// nested deeper than MaxBookmarkListDepth lists are kept, as folders of the deepest list;
// tags other than those of bookmark files are ignored. Throws
// EBookmarkFile when the text is longer than MaxBookmarkFileBytes or holds more than
// MaxBookmarkEntries entries.
TBookmarkParse ParseBookmarkFile(const QByteArray& html);
// Reads the file at path (EInOutError when it cannot be read).
TBookmarkParse ReadBookmarkFile(const QString& path);

struct TBookmarkWriteOptions {
    bool Doctype = true;       // the "<!DOCTYPE NETSCAPE-Bookmark-file-1>" first line
    QString MadeWith;          // "<!-- Made with <MadeWith> -->" when not empty
    QString Title = QStringLiteral("Bookmarks");
};

// The tree as a bookmark page: UTF-8, names and addresses escaped, four spaces of
// indentation per folder level, entries in the order of the tree.
QByteArray WriteBookmarkFile(const TBookmarkTree& tree, const TBookmarkWriteOptions& options);

} // namespace bookmarks
