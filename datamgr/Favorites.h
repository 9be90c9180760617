#pragma once
// TFavorites: the user's Favorites folder, sub-folders and Internet-shortcut files
// (".url", INI text "[InternetShortcut]" / "URL=..."). Widget-free: the panel, the
// dialogs and the export work through it. Every path it is given must lie strictly
// inside the Favorites folder (or be the folder itself where a folder is expected);
// anything else is refused with EInOutError, as are all failures.
#include <QList>
#include <QString>

namespace datamgr {

struct TFavoriteEntry {
    QString Caption; // display name: a folder's name, a shortcut's name without ".url"
    QString Path;    // full path
    bool IsFolder = false;
};

class TFavorites {
public:
    // root: the Favorites folder ("" when the system cannot tell; every command then
    // does nothing or refuses).
    explicit TFavorites(QString root);

    const QString& Root() const { return root; }
    bool Known() const { return !root.isEmpty(); }

    // The entries of a folder: sub-folders first, then shortcuts, each sorted by name
    // without regard to letter case. Symbolic links to folders are not shown.
    QList<TFavoriteEntry> List(const QString& folder) const;

    // True when path is the Favorites folder or lies inside it (strictly = not the folder).
    bool Contains(const QString& path, bool strictly = false) const;

    // The address a shortcut points to ("" when the file has none or is not a shortcut).
    static QString ResolveShortcut(const QString& path);
    // Writes a shortcut file atomically. Control characters in the address are
    // percent-encoded so that it stays one INI line.
    static void WriteShortcut(const QString& path, const QString& url);

    // Adds a shortcut named name (checked as a typed name) in folder. When a shortcut of
    // that name exists it is replaced only if replace is set; otherwise EInOutError.
    QString Add(const QString& folder, const QString& name, const QString& url, bool replace = false) const;
    // Deletes a shortcut file (a folder is refused: Remove Folder removes those).
    void DeleteShortcut(const QString& path) const;
    // Gives an entry (shortcut or folder) a new name in its folder; an existing entry of
    // that name is not overwritten. Returns the new path.
    QString Rename(const QString& path, const QString& newName) const;
    // Makes a sub-folder of parent; returns its path.
    QString MakeFolder(const QString& parent, const QString& name) const;
    // Moves an entry into another folder of the tree (not into itself); returns the new path.
    QString Move(const QString& path, const QString& toFolder) const;
    // How many entries (files and folders, at any depth) a folder holds; symbolic links
    // count as entries and are not followed.
    static int CountEntries(const QString& folder);
    // Removes a folder with everything in it. Refused: a symbolic link, a plain file,
    // the Favorites folder itself and anything outside it. Links inside the tree are
    // removed, never followed.
    void RemoveFolder(const QString& folder) const;

    // The folder an entry would be created in when path names a folder or "" (the top).
    QString FolderOrRoot(const QString& folder) const { return folder.isEmpty() ? root : folder; }

private:
    void requireInside(const QString& path, bool strictly) const;
    QString root;
};

} // namespace datamgr
