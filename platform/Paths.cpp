/*
 * Decides where the program reads and writes its files. Writable data goes beside the executable
 * only when that folder is writable and is not part of an installed layout, that is, when no
 * installed data folder sits next to it; otherwise it goes to a "Quillmoor" folder in the per-user
 * data location. Shipped read-only files are searched for through an ordered list of folders, with
 * the program folder first. ShellFolder keeps named folder paths in the HKEY_CURRENT_USER hive,
 * stored beside the given registry's hive file, and fills in a default path when none is stored
 * yet.
 */
#include "platform/Paths.h"

#include "platform/Files.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {
bool folderIsWritable(const QString& folder) {
    if (!QFileInfo(folder).isDir())
        return false;
    // The probe file is removed when probe goes out of scope, so the test leaves nothing behind.
    QTemporaryFile probe(folder + QStringLiteral("/.write-test-XXXXXX"));
    return probe.open();
}

QString withoutTrailingSeparator(QString path) {
    path = QDir::cleanPath(path);
    // Strips any remaining trailing slashes but keeps a lone "/"; "/home/u/" becomes "/home/u".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}
} // namespace

QString UserDataFolder() {
    // mkpath failing is not checked; the path is returned either way.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Quillmoor");
    QDir().mkpath(folder);
    return withoutTrailingSeparator(folder);
}

QString ExeDirFor(const QString& exeFolder) {
    // Writable data never goes beside an installed program, not even for root.
    if (!IsInstalledLayout(exeFolder) && folderIsWritable(exeFolder))
        return withoutTrailingSeparator(QFileInfo(exeFolder).absoluteFilePath());
    return UserDataFolder();
}

QString ComputeExeDir() { return ExeDirFor(QCoreApplication::applicationDirPath()); }

QString InstalledDataFolderFor(const QString& exeFolder) {
    // The path from the installed program's folder to its data folder, set by the build
    // from the install directories ("../share/quillmoor" by default).
    return withoutTrailingSeparator(QFileInfo(exeFolder).absoluteFilePath() + QLatin1Char('/') +
                                    QStringLiteral(QUILLMOOR_DATA_FROM_BIN));
}

bool IsInstalledLayout(const QString& exeFolder) { return QFileInfo(InstalledDataFolderFor(exeFolder)).isDir(); }

QStringList ResourceFoldersFor(const QString& exeFolder) {
    // Both the program folder and the installed data folder are listed even when they do not
    // exist; ResourceFileIn skips them because no file is found there.
    QStringList folders{withoutTrailingSeparator(QFileInfo(exeFolder).absoluteFilePath()),
                        InstalledDataFolderFor(exeFolder)};
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders << withoutTrailingSeparator(data + QStringLiteral("/quillmoor"));
    // Only exact duplicates are removed, so the same folder written two ways stays listed twice.
    folders.removeDuplicates();
    return folders;
}

QStringList ResourceFolders() { return ResourceFoldersFor(QCoreApplication::applicationDirPath()); }

QString ResourceFileIn(const QStringList& folders, const QString& name) {
    // Only plain names of shipped files: nothing that could leave the folders.
    if (!IsPlainFileName(name))
        return {};
    // The first folder that holds the file wins, so the order of folders is the order of priority.
    for (const QString& folder : folders) {
        const QFileInfo file(folder + QLatin1Char('/') + name);
        if (file.isFile())
            return file.absoluteFilePath();
    }
    return {};
}

QString ResourceFile(const QString& name, const QString& exeDir) {
    // exeDir may also appear in ResourceFolders; searching it twice changes no result.
    return ResourceFileIn(QStringList{exeDir} + ResourceFolders(), name);
}

QString ShellFolder(TRegistry& registry, const QString& name) {
    static const QString key = QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
    // Only the hive folder is taken from registry; its open key and root are left untouched by the
    // reads and writes here.
    TRegistry reg(QFileInfo(registry.HiveFile()).absolutePath(), RootKey::HKEY_CURRENT_USER);
    QString path;
    // The key is given from the root with a leading backslash, so it does not depend on any key
    // that is open.
    if (reg.OpenKeyReadOnly(key))
        path = reg.ReadString(name);
    if (path.isEmpty()) {
        path = UserDataFolder() + QLatin1Char('/') + name;
        // OpenKey with creation allowed makes the key if it is missing, so the default is stored
        // and returned on the next call.
        if (reg.OpenKey(key, true))
            reg.WriteString(name, path);
    }
    QDir().mkpath(path);
    return withoutTrailingSeparator(path);
}
