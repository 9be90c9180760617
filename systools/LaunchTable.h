#pragma once
// The tool launcher's table: each menu entry of the Windows, Tools, Short Cuts, Games and
// Help menus that starts a Windows tool, with the Linux program that does that job, and
// how an entry is resolved into a command line on this machine. Widget-free; the places
// looked in (PATH, the XDG folders) are given, so tests resolve against fixtures.
#include <QList>
#include <QString>
#include <QStringList>

namespace Launch {

struct Entry {
    QString Menu;        // "Windows", "Tools" or "Help"
    QString Caption;     // the entry's caption, with its submenu: "Games|Pin Ball"
    QStringList Programs; // candidates, first found wins: "name" or "name arg arg"
    bool Terminal = false; // runs in a terminal window
    QString MimeType;    // or: the desktop's default application of this type
    QString Document;    // or: a document opened with its default application
    QString Package;     // what to install when nothing is found ("" = no counterpart)
};

// Every entry, in menu order.
const QList<Entry>& Table();
const Entry* Find(const QString& menu, const QString& caption);

// Where programs and desktop entries are looked for.
struct Places {
    QStringList Path;       // program folders ($PATH and /usr/games)
    QStringList ConfigDirs; // $XDG_CONFIG_HOME then $XDG_CONFIG_DIRS (mimeapps.list)
    QStringList DataDirs;   // $XDG_DATA_HOME then $XDG_DATA_DIRS (applications/)
    static Places FromEnvironment();
};

// A command: program and arguments; empty Program when nothing was found.
struct Command {
    QString Program;
    QStringList Arguments;
    bool IsEmpty() const { return Program.isEmpty(); }
};

// The first executable of that name in the program folders ("" when none).
QString FindProgram(const QString& name, const Places& places);

// The arguments of a desktop entry's Exec= value (quoting and escapes undone, field
// codes dropped, %f/%u/%F/%U replaced by target when given).
QStringList ParseExec(const QString& exec, const QString& target = {});

// The desktop entry file name the desktop uses by default for a MIME type ("" when none).
QString DefaultApplication(const QString& mimeType, const Places& places);
// The Exec= command of a desktop entry file name, with target filled in.
Command DesktopEntryCommand(const QString& desktopFile, const Places& places, const QString& target = {});

// The command an entry runs on this machine; empty when its program is missing.
Command Resolve(const Entry& entry, const Places& places);

} // namespace Launch
