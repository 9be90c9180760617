/*
 * Operations on the Favorites folder on disk: listing entries, reading and writing .url shortcuts
 * as INI files with an InternetShortcut section, and adding, renaming, moving and removing
 * entries. Each changing method first checks with requireInside that its paths lie under the root,
 * which the constructor stores as a cleaned absolute path. Failures are reported by throwing
 * EInOutError with a readable message. The checks compare cleaned path strings; RemoveFolder also
 * compares paths with links resolved before deleting a tree.
 */
#include "datamgr/Favorites.h"

#include "datamgr/FavoriteNames.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/IniDocument.h"

#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>

namespace datamgr {

namespace {
constexpr qint64 MaxShortcutBytes = 64 * 1024;
const QString Section = QStringLiteral("InternetShortcut");

// QFileInfo::exists follows links, so a link whose target is gone reads as absent; isSymLink still
// counts such a link as taken.
bool existsOrLink(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool lessByName(const TFavoriteEntry& a, const TFavoriteEntry& b) {
    // Folders come before shortcuts, then entries sort by caption without case. Equal captions
    // such as "a" and "A" are ordered by case, so the result does not depend on the input order.
    if (a.IsFolder != b.IsFolder)
        return a.IsFolder;
    const int c = QString::compare(a.Caption, b.Caption, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a.Caption < b.Caption;
}
} // namespace

TFavorites::TFavorites(QString folder)
    : root(folder.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(folder).absoluteFilePath())) {}

bool TFavorites::Contains(const QString& path, bool strictly) const {
    if (root.isEmpty() || path.isEmpty())
        return false;
    // Paths are compared as strings with links unresolved; the "/" added below keeps "/fav2" from
    // counting as inside "/fav".
    const QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // strictly excludes the root itself, so it cannot be deleted, renamed, moved or removed.
    if (target == root)
        return !strictly;
    return target.startsWith(root + QLatin1Char('/'));
}

void TFavorites::requireInside(const QString& path, bool strictly) const {
    if (root.isEmpty())
        throw EInOutError(QStringLiteral("The Favorites folder is not known."));
    if (!Contains(path, strictly))
        throw EInOutError(QStringLiteral("\"%1\" is not inside the Favorites folder.").arg(path));
}

QList<TFavoriteEntry> TFavorites::List(const QString& folder) const {
    QList<TFavoriteEntry> entries;
    if (root.isEmpty() || !Contains(folder))
        return entries;
    const QFileInfoList infos =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& info : infos) {
        if (info.isDir() && !info.isSymLink())
            entries.append({info.fileName(), info.absoluteFilePath(), true});
        else if (info.isFile() && info.fileName().endsWith(QLatin1String(".url"), Qt::CaseInsensitive))
            entries.append({WithoutUrlSuffix(info.fileName()), info.absoluteFilePath(), false});
    }
    std::sort(entries.begin(), entries.end(), lessByName);
    return entries;
}

QString TFavorites::ResolveShortcut(const QString& path) {
    QFile file(path);
    // The size is checked before reading. A missing, oversized or unreadable file, or one without
    // a URL key, gives "".
    if (!QFileInfo(path).isFile() || file.size() > MaxShortcutBytes || !file.open(QIODevice::ReadOnly))
        return {};
    const IniDocument doc = IniDocument::Parse(file.read(MaxShortcutBytes));
    return doc.Value(Section, QStringLiteral("URL")).value_or(QString()).trimmed();
}

void TFavorites::WriteShortcut(const QString& path, const QString& url) {
    QString line;
    for (QChar c : url) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            line += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            line += c;
    }
    IniDocument doc = IniDocument::Parse({});
    doc.SetValue(Section, QStringLiteral("URL"), line);
    SaveFileAtomically(path, doc.Serialize());
}

QString TFavorites::Add(const QString& folder, const QString& name, const QString& url, bool replace) const {
    requireInside(folder, false);
    if (!QFileInfo(folder).isDir())
        throw EInOutError(QStringLiteral("\"%1\" is not a folder.").arg(folder));
    const QString trimmed = name.trimmed();
    if (const QString problem = NameProblem(trimmed, true); !problem.isEmpty())
        throw EInOutError(problem);
    const QString path = folder + QLatin1Char('/') + WithoutUrlSuffix(trimmed) + QStringLiteral(".url");
    // With replace, an existing regular file is overwritten; a folder, a link or any other entry
    // with that name is still refused.
    if (existsOrLink(path) && (!replace || !QFileInfo(path).isFile() || QFileInfo(path).isSymLink()))
        throw EInOutError(QStringLiteral("A favorite named \"%1\" exists already.").arg(WithoutUrlSuffix(trimmed)));
    WriteShortcut(path, url);
    return path;
}

void TFavorites::DeleteShortcut(const QString& path) const {
    requireInside(path, true);
    const QFileInfo info(path);
    // Only a real folder is refused; a link to a folder goes on to the removal below.
    if (info.isDir() && !info.isSymLink())
        throw EInOutError(QStringLiteral("\"%1\" is a folder; \"Remove Folder\" removes folders.").arg(info.fileName()));
    if (!existsOrLink(path))
        throw EInOutError(QStringLiteral("\"%1\" does not exist.").arg(info.fileName()));
    QFile file(path);
    if (!file.remove())
        throw EInOutError(QStringLiteral("Cannot delete \"%1\": %2").arg(info.fileName(), file.errorString()));
}

QString TFavorites::Rename(const QString& path, const QString& newName) const {
    requireInside(path, true);
    const QFileInfo info(path);
    // A link counts as a shortcut here, so it gets the shortcut name rules and the ".url" suffix.
    const bool folder = info.isDir() && !info.isSymLink();
    const QString trimmed = newName.trimmed();
    if (const QString problem = NameProblem(trimmed, !folder); !problem.isEmpty())
        throw EInOutError(problem);
    if (!existsOrLink(path))
        throw EInOutError(QStringLiteral("\"%1\" does not exist.").arg(info.fileName()));
    const QString target =
        info.absolutePath() + QLatin1Char('/') + (folder ? trimmed : WithoutUrlSuffix(trimmed) + QStringLiteral(".url"));
    // Renaming to the same name, such as "News.url" to "News", returns without touching the disk.
    if (QDir::cleanPath(target) == QDir::cleanPath(info.absoluteFilePath()))
        return target;
    if (existsOrLink(target))
        throw EInOutError(QStringLiteral("\"%1\" exists already.").arg(QFileInfo(target).fileName()));
    if (!QDir().rename(path, target))
        throw EInOutError(QStringLiteral("Cannot rename \"%1\".").arg(info.fileName()));
    return target;
}

QString TFavorites::MakeFolder(const QString& parent, const QString& name) const {
    requireInside(parent, false);
    const QString trimmed = name.trimmed();
    if (const QString problem = NameProblem(trimmed, false); !problem.isEmpty())
        throw EInOutError(problem);
    const QString path = parent + QLatin1Char('/') + trimmed;
    if (existsOrLink(path))
        throw EInOutError(QStringLiteral("\"%1\" exists already.").arg(trimmed));
    if (!QDir(parent).mkdir(trimmed))
        throw EInOutError(QStringLiteral("Cannot create the folder \"%1\".").arg(trimmed));
    return path;
}

QString TFavorites::Move(const QString& path, const QString& toFolder) const {
    requireInside(path, true);
    requireInside(toFolder, false);
    const QFileInfo info(path);
    // A target folder that is a link is refused, so moves stay inside the real tree.
    if (!QFileInfo(toFolder).isDir() || QFileInfo(toFolder).isSymLink())
        throw EInOutError(QStringLiteral("\"%1\" is not a folder.").arg(toFolder));
    const QString from = QDir::cleanPath(info.absoluteFilePath());
    const QString to = QDir::cleanPath(QFileInfo(toFolder).absoluteFilePath());
    // A folder cannot go into itself or below itself: moving "/fav/a" into "/fav/a/b" is refused.
    if (to == from || to.startsWith(from + QLatin1Char('/')))
        throw EInOutError(QStringLiteral("A folder cannot be moved into itself."));
    const QString target = to + QLatin1Char('/') + info.fileName();
    // Moving an entry into the folder it is already in changes nothing.
    if (QDir::cleanPath(target) == from)
        return target;
    if (existsOrLink(target))
        throw EInOutError(QStringLiteral("\"%1\" exists already in the target folder.").arg(info.fileName()));
    if (!QDir().rename(path, target))
        throw EInOutError(QStringLiteral("Cannot move \"%1\".").arg(info.fileName()));
    return target;
}

// Counts every file and folder below folder, at any depth; a missing folder gives 0.
int TFavorites::CountEntries(const QString& folder) {
    int n = 0;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories); // does not follow symbolic links
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

void TFavorites::RemoveFolder(const QString& folder) const {
    // strictly keeps the root itself from being removed; all checks run before anything is
    // deleted.
    requireInside(folder, true);
    const QFileInfo info(folder);
    if (info.isSymLink())
        throw EInOutError(QStringLiteral("\"%1\" is a link, not a folder; it is not removed.").arg(info.fileName()));
    if (!info.exists())
        throw EInOutError(QStringLiteral("\"%1\" does not exist.").arg(info.fileName()));
    if (!info.isDir())
        throw EInOutError(QStringLiteral("\"%1\" is not a folder.").arg(info.fileName()));
    // A parent folder that is a link would put the tree outside the Favorites folder.
    if (!Contains(info.canonicalFilePath(), true) && !TFavorites(QFileInfo(root).canonicalFilePath()).Contains(info.canonicalFilePath(), true))
        throw EInOutError(QStringLiteral("\"%1\" is not inside the Favorites folder.").arg(folder));
    // Reached only when the path, with links resolved, lies under the root as stored or under the
    // root with its own links resolved. A false return means only part of the tree was removed.
    if (!DeleteTree(folder))
        throw EInOutError(QStringLiteral("Cannot remove everything in \"%1\"; what could be removed is gone.").arg(info.fileName()));
}

} // namespace datamgr
