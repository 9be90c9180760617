#pragma once
// Where the program keeps its files.
#include <QString>
#include <QStringList>

class TRegistry;

// The program's own folder for its writable data ("Mail.ini", the mail store, "Screen"):
// exeFolder when the user can write to it (portable use and the build tree), otherwise
// the per-user data folder. An installed program (exeFolder beside an installed data
// folder) always uses the per-user data folder, even when it may write beside itself.
// Created if missing; no trailing separator.
QString ExeDirFor(const QString& exeFolder);
// ExeDirFor the folder of the running executable.
QString ComputeExeDir();

// The installed data folder of a program in exeFolder (the layout `cmake --install`
// makes: <prefix>/bin and <prefix>/share/quillmoor), whether it exists or not.
QString InstalledDataFolderFor(const QString& exeFolder);
// True when exeFolder sits in such a layout (its installed data folder exists).
bool IsInstalledLayout(const QString& exeFolder);

// Where the read-only files that ship with the program (skins, help texts) are looked
// for, in this order: exeFolder, its installed data folder, then "quillmoor" in each of
// the desktop's data folders ($XDG_DATA_HOME, $XDG_DATA_DIRS). No duplicates.
QStringList ResourceFoldersFor(const QString& exeFolder);
// ResourceFoldersFor the folder of the running executable.
QStringList ResourceFolders();
// The one look-up of a file that ships with the program (a plain file name such as
// "Chrome.skn" or "License.txt"): the full path in the program folder exeDir (a file of
// the user's own there comes first), else in the first of the ResourceFolders that holds
// it; "" when none does.
QString ResourceFile(const QString& name, const QString& exeDir);
// The same over the given folders, in order.
QString ResourceFileIn(const QStringList& folders, const QString& name);

// The per-user data folder (created if missing), no trailing separator.
QString UserDataFolder();

// A shell folder ("Favorites", "Cookies", "History"): the path registered under
// HKEY_CURRENT_USER "Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders",
// or, when none is registered, a folder of that name in the per-user data folder, which
// is then registered. The folder is created on first use.
QString ShellFolder(TRegistry& registry, const QString& name);
