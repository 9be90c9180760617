/*
 * Supplies icons from the desktop theme for file views, falling back to the base provider's icons.
 * Files are typed by the extension of the name only, and the icon of each type is looked up once
 * per thread and kept.
 */
#include "systools/FileIcons.h"

#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>

namespace {
// Tries name, then fallbackName, then the given fallback icon.
QIcon Themed(const QString& name, const QString& fallbackName, const QIcon& fallback) {
    QIcon icon = QIcon::fromTheme(name);
    if (icon.isNull() && !fallbackName.isEmpty())
        icon = QIcon::fromTheme(fallbackName);
    return icon.isNull() ? fallback : icon;
}
} // namespace

QIcon TFileIcons::icon(IconType type) const {
    switch (type) {
    case Folder: return Themed(QStringLiteral("folder"), {}, QFileIconProvider::icon(type));
    case Drive: return Themed(QStringLiteral("drive-harddisk"), {}, QFileIconProvider::icon(type));
    case Computer: return Themed(QStringLiteral("computer"), {}, QFileIconProvider::icon(type));
    case Desktop: return Themed(QStringLiteral("user-desktop"), {}, QFileIconProvider::icon(type));
    default: return Themed(QStringLiteral("text-x-generic"), {}, QFileIconProvider::icon(type));
    }
}

QIcon TFileIcons::icon(const QFileInfo& info) const {
    if (info.isRoot())
        return icon(Drive);
    // A link to a folder gets the remote-folder icon, or the plain folder icon where the theme
    // lacks it.
    if (info.isDir())
        return info.isSymLink() ? Themed(QStringLiteral("folder-remote"), QStringLiteral("folder"), icon(Folder))
                                : icon(Folder);
    static const QMimeDatabase mimes;
    const QMimeType type = mimes.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    // One lookup per type: a folder of thousands of files asks for few distinct icons.
    thread_local QHash<QString, QIcon> cache;
    auto it = cache.constFind(type.name());
    if (it != cache.constEnd())
        return *it;
    // Tries the type's own icon, then its generic one, then the file icon.
    const QIcon result = Themed(type.iconName(), type.genericIconName(), icon(File));
    cache.insert(type.name(), result);
    return result;
}
