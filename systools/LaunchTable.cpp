/*
 * Builds a fixed, static table of menu entries and turns an entry into a command line for this
 * machine. Resolve is the entry point. A MIME entry goes through DefaultApplication, then
 * DesktopEntryCommand, which uses ReadDesktopEntry, ParseExec and FindProgram. A program entry
 * splits each candidate and looks it up with FindProgram. Every lookup reads folders from a Places
 * value, which FromEnvironment fills from PATH and the XDG variables. Entries flagged for a
 * terminal, or desktop files with Terminal=true, are wrapped by InTerminal, and reads of desktop
 * and list files stop after MaxEntryFile bytes.
 */
#include "systools/LaunchTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace Launch {
namespace {
// Byte cap for every desktop entry or mime list read here; content past 256 KiB is never seen, and
// the last line kept may be cut short.
constexpr qint64 MaxEntryFile = 256 * 1024;

// An entry backed by installed programs: Resolve tries the candidates in order, and Package names
// what to install when none is found.
Entry Program(const char* menu, const char* caption, QStringList programs, const char* package, bool terminal = false) {
    Entry e;
    e.Menu = QString::fromLatin1(menu);
    e.Caption = QString::fromLatin1(caption);
    e.Programs = std::move(programs);
    e.Package = QString::fromLatin1(package);
    e.Terminal = terminal;
    return e;
}

// An entry opened by the desktop's default application for mimeType; Programs stays empty, so
// Resolve takes its MIME branch.
Entry Default(const char* menu, const char* caption, const char* mimeType) {
    Entry e;
    e.Menu = QString::fromLatin1(menu);
    e.Caption = QString::fromLatin1(caption);
    e.MimeType = QString::fromLatin1(mimeType);
    return e;
}

// An entry with no counterpart: no candidates and no MIME type, so Resolve returns an empty
// Command for it and Package is empty.
Entry None(const char* menu, const char* caption) { return Program(menu, caption, {}, ""); }

QStringList Names(std::initializer_list<const char*> names) {
    QStringList out;
    for (const char* n : names)
        out << QString::fromLatin1(n);
    return out;
}

// The [Desktop Entry] group of a desktop file: key -> value (unlocalised keys only).
QHash<QString, QString> ReadDesktopEntry(const QString& path) {
    QHash<QString, QString> out;
    QFile f(path);
    // An unreadable file gives an empty hash, so the Exec lookup yields an empty string and no
    // command.
    if (!f.open(QIODevice::ReadOnly))
        return out;
    bool inGroup = false;
    for (const QByteArray& raw : f.read(MaxEntryFile).split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        // Any group header resets inGroup, so keys under later groups such as action groups are
        // ignored; a later duplicate key overwrites an earlier one.
        if (line.startsWith(u'['))
            inGroup = line == QLatin1String("[Desktop Entry]");
        else if (inGroup && line.contains(u'=') && !line.startsWith(u'#'))
            out.insert(line.section(u'=', 0, 0).trimmed(), line.section(u'=', 1).trimmed());
    }
    return out;
}

// The terminal that wraps terminal programs.
Command InTerminal(const Command& c, const Places& places) {
    // Terminals are tried in this fixed order against the program folders; the first executable
    // one found wraps the command.
    for (const char* t : {"x-terminal-emulator", "gnome-terminal", "konsole", "xfce4-terminal", "xterm"}) {
        const QString term = FindProgram(QString::fromLatin1(t), places);
        if (term.isEmpty())
            continue;
        // This one terminal, matched by file name, takes "--" before the command instead of "-e".
        const bool dashDash = QFileInfo(term).fileName() == QLatin1String("gnome-terminal");
        // Example: c = {"/usr/bin/top", {"-d","1"}} with xterm found gives {"/usr/bin/xterm",
        // {"-e","/usr/bin/top","-d","1"}}.
        return {term, QStringList{dashDash ? QStringLiteral("--") : QStringLiteral("-e"), c.Program} + c.Arguments};
    }
    // With no terminal found the result is empty, so a terminal entry counts as missing even when
    // its own program is installed.
    return {};
}
} // namespace

const QList<Entry>& Table() {
    // A function-local static built once on first call, so pointers returned by Find stay valid
    // for the rest of the run; the home path below is fixed at that first call.
    static const QList<Entry> table = {
        // Windows menu, below "Task Bar".
        None("Windows", "Off-Line Sync"),
        Program("Windows", "Open Task Manager",
                Names({"gnome-system-monitor", "plasma-systemmonitor", "ksysguard", "xfce4-taskmanager", "lxtask"}),
                "gnome-system-monitor"),
        Default("Windows", "Open Address Book", "text/vcard"),
        Default("Windows", "Open Calendar", "text/calendar"),
        Default("Windows", "Open News Client", "x-scheme-handler/news"),
        Default("Windows", "Open Net Meeting", "x-scheme-handler/sip"),
        Program("Windows", "Open Registry Editor", Names({"dconf-editor"}), "dconf-editor"),
        Program("Windows", "Open WinChat", Names({"talk"}), "talk", true),
        Program("Windows", "Media Player", Names({"vlc", "mpv --player-operation-mode=pseudo-gui", "totem", "parole"}),
                "vlc"),
        None("Windows", "Driver Verifier"),
        Program("Windows", "TelNet", Names({"telnet"}), "telnet", true),
        Program("Windows", "Volume Control", Names({"pavucontrol", "pavucontrol-qt"}), "pavucontrol"),
        Program("Windows", "File Signature", Names({"debsums -s"}), "debsums", true),
        None("Windows", "Create Share Folder"),
        None("Windows", "Object Packager"),
        None("Windows", "ODBC Data Source"),
        Program("Windows", "Character Map", Names({"gucharmap", "gnome-characters", "kcharselect"}), "gucharmap"),
        Program("Windows", "Disk Clean Up", Names({"bleachbit", "baobab", "filelight"}), "bleachbit"),
        Program("Windows", "Clip Book Viewer", Names({"copyq", "diodon", "parcellite", "clipit"}), "copyq"),
        // Tools menu.
        [] {
            // Plays a fixed sound file with the default audio application; Package is set here
            // because Default leaves it empty.
            Entry e = Default("Tools", "Music", "audio/ogg");
            e.Document = QStringLiteral("/usr/share/sounds/freedesktop/stereo/complete.oga");
            e.Package = QStringLiteral("sound-theme-freedesktop");
            return e;
        }(),
        Program("Tools", "Games|Pin Ball", Names({"pinball"}), "pinball"),
        Program("Tools", "Games|Spider", Names({"sol --variation spider", "kpat"}), "aisleriot"),
        Program("Tools", "Short Cuts|DOS FTP", Names({"ftp", "tnftp"}), "tnftp", true),
        None("Tools", "Short Cuts|Phone Dialer"),
        Program("Tools", "Short Cuts|Windows Messenger", Names({"pidgin"}), "pidgin"),
        Program("Tools", "Short Cuts|System Config",
                Names({"gnome-control-center", "systemsettings", "xfce4-settings-manager"}), "gnome-control-center"),
        Program("Tools", "Short Cuts|System Editor", Names({"sensible-editor", "nano"}), "nano", true),
        Program("Tools", "Short Cuts|Network Config", Names({"nm-connection-editor"}), "network-manager-gnome"),
        None("Tools", "Short Cuts|IExpress"),
        Program("Tools", "Short Cuts|Character Editor", Names({"fontforge"}), "fontforge"),
        Program("Tools", "Short Cuts|DirectX Diagnostic", Names({"glxinfo -B"}), "mesa-utils", true),
        Program("Tools", "Short Cuts|Sound Recorder", Names({"gnome-sound-recorder", "audacity"}),
                "gnome-sound-recorder"),
        Program("Tools", "Short Cuts|System Performance", Names({"htop", "top"}), "htop", true),
        Program("Tools", "Short Cuts|Dr Watson", Names({"gnome-logs", "ksystemlog"}), "gnome-logs"),
        None("Tools", "Short Cuts|System Security"),
        Default("Tools", "Open Outlook Mail", "x-scheme-handler/mailto"),
        Program("Tools", "Outlook Express", Names({"thunderbird", "evolution", "claws-mail"}), "thunderbird"),
        // Help menu.
        None("Help", "Windows Version"),
        Program("Help", "System Info", Names({"hardinfo"}), "hardinfo"),
        Program("Help", "DOS Prompt", Names({"x-terminal-emulator", "gnome-terminal", "konsole", "xterm"}), "xterm"),
        [] {
            // Opens the home folder with the default folder handler; Resolve checks that this
            // Document exists before resolving.
            Entry e = Default("Help", "Windows Explorer", "inode/directory");
            e.Document = QDir::homePath();
            return e;
        }(),
    };
    return table;
}

// Linear search on exact, case-sensitive Menu and Caption, the caption including its submenu path
// such as "Games|Pin Ball"; the first match is returned as a pointer into the static table, or
// nullptr.
const Entry* Find(const QString& menu, const QString& caption) {
    for (const Entry& e : Table())
        if (e.Menu == menu && e.Caption == caption)
            return &e;
    return nullptr;
}

Places Places::FromEnvironment() {
    Places p;
    // Empty PATH parts are dropped; /usr/games is appended last, so it is searched only after
    // every PATH folder.
    p.Path = qEnvironmentVariable("PATH").split(u':', Qt::SkipEmptyParts);
    p.Path << QStringLiteral("/usr/games");
    const QString home = QDir::homePath();
    // The user's config folder comes before the system ones, and DefaultApplication reads them in
    // this order, so the user's choice wins.
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    p.ConfigDirs = QStringList{configHome} +
                   qEnvironmentVariable("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")).split(u':', Qt::SkipEmptyParts);
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    // Same order for data folders: the user's applications/ folder is searched before the system
    // ones by DesktopEntryCommand and DefaultApplication.
    p.DataDirs = QStringList{dataHome} + qEnvironmentVariable("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"))
                                             .split(u':', Qt::SkipEmptyParts);
    return p;
}

QString FindProgram(const QString& name, const Places& places) {
    if (name.isEmpty())
        return {};
    // A name with a slash is checked as given, relative to the process's current folder for a
    // relative name, and PATH is not searched.
    if (name.contains(u'/')) {
        const QFileInfo f(name);
        return f.isFile() && f.isExecutable() ? f.absoluteFilePath() : QString();
    }
    // The first folder holding a regular, executable file of that name wins; a folder of that name
    // is skipped by isFile.
    for (const QString& dir : places.Path) {
        const QFileInfo f(QDir(dir).filePath(name));
        if (f.isFile() && f.isExecutable())
            return f.absoluteFilePath();
    }
    return {};
}

QStringList ParseExec(const QString& exec, const QString& target) {
    // Undo the string escapes of the value, then split by the quoting rules of Exec=.
    QString value;
    // First pass undoes the string escapes; a lone trailing backslash is copied unchanged because
    // the escape test needs a following character.
    for (qsizetype i = 0; i < exec.size(); ++i) {
        if (exec[i] == u'\\' && i + 1 < exec.size()) {
            const QChar n = exec[++i];
            if (n == u's')
                value += u' ';
            else if (n == u'n')
                value += u'\n';
            else if (n == u't')
                value += u'\t';
            else if (n == u'r')
                value += u'\r';
            else if (n == u'\\')
                value += u'\\';
            else
                value += QStringLiteral("\\") + n; // not a string escape: left to the quoting rules
            continue;
        }
        value += exec[i];
    }
    QStringList args;
    QString current;
    bool quoted = false, inArg = false;
    // Second pass splits on unquoted spaces and tabs; a quote can join text to an unquoted word,
    // so foo"a b" gives the single argument "fooa b".
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (quoted) {
            if (c == u'\\' && i + 1 < value.size()) {
                current += value[++i];
            } else if (c == u'"') {
                quoted = false;
            } else {
                current += c;
            }
            continue;
        }
        if (c == u'"') {
            // Opening a quote starts an argument even if nothing follows, so "" yields one empty
            // argument.
            quoted = inArg = true;
        } else if (c == u' ' || c == u'\t') {
            if (inArg)
                args << current;
            current.clear();
            inArg = false;
        } else if (c == u'%' && i + 1 < value.size()) {
            const QChar code = value[++i];
            if (code == u'%') {
                current += u'%';
                inArg = true;
            } else if (QStringLiteral("fuFU").contains(code) && !target.isEmpty()) {
                current += target;
                inArg = true;
            }
            // other field codes are dropped
        } else {
            current += c;
            inArg = true;
        }
    }
    // Flushes the last argument, since the loop adds one only when whitespace follows it.
    if (inArg)
        args << current;
    return args;
}

QString DefaultApplication(const QString& mimeType, const Places& places) {
    // mimeapps.list in the config folders, then in the data folders' applications/.
    QStringList lists;
    // Lists are read in this order, first the config folders, then each data folder's
    // mimeapps.list and defaults.list, so an earlier folder's choice wins.
    for (const QString& d : places.ConfigDirs)
        lists << QDir(d).filePath(QStringLiteral("mimeapps.list"));
    for (const QString& d : places.DataDirs) {
        lists << QDir(d).filePath(QStringLiteral("applications/mimeapps.list"));
        lists << QDir(d).filePath(QStringLiteral("applications/defaults.list"));
    }
    for (const QString& list : lists) {
        QFile f(list);
        // Missing or unreadable lists are skipped.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        bool inDefaults = false;
        for (const QByteArray& raw : f.read(MaxEntryFile).split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.startsWith(u'[')) {
                // Only lines under [Default Applications] count; other groups in the same file are
                // ignored.
                inDefaults = line == QLatin1String("[Default Applications]");
                continue;
            }
            // The key must equal mimeType exactly, case included.
            if (!inDefaults || line.section(u'=', 0, 0).trimmed() != mimeType)
                continue;
            // The value is a ';'-separated list; the first desktop file whose command resolves on
            // this machine is returned, otherwise the search goes on to later lines and files,
            // ending with "".
            for (const QString& app : line.section(u'=', 1).split(u';', Qt::SkipEmptyParts))
                if (!DesktopEntryCommand(app.trimmed(), places).IsEmpty())
                    return app.trimmed();
        }
    }
    return {};
}

Command DesktopEntryCommand(const QString& desktopFile, const Places& places, const QString& target) {
    // Only bare desktop file names are accepted; a name with a slash or an empty name gives an
    // empty command.
    if (desktopFile.isEmpty() || desktopFile.contains(u'/'))
        return {};
    // The first data folder holding the file decides the result; a copy in a later folder is not
    // consulted even if this one's command fails.
    for (const QString& d : places.DataDirs) {
        const QString path = QDir(d).filePath(QStringLiteral("applications/") + desktopFile);
        if (!QFileInfo::exists(path))
            continue;
        const auto entry = ReadDesktopEntry(path);
        // A missing Exec key reads as "", which ParseExec turns into no arguments and so an empty
        // command.
        QStringList args = ParseExec(entry.value(QStringLiteral("Exec")), target);
        if (args.isEmpty())
            return {};
        const QString program = FindProgram(args.takeFirst(), places);
        if (program.isEmpty())
            return {};
        Command c{program, args};
        // Only the exact value "true" wraps the command in a terminal.
        return entry.value(QStringLiteral("Terminal")) == QLatin1String("true") ? InTerminal(c, places) : c;
    }
    return {};
}

Command Resolve(const Entry& entry, const Places& places) {
    if (!entry.MimeType.isEmpty()) {
        // A Document that does not exist makes the entry unavailable before any application
        // lookup.
        if (!entry.Document.isEmpty() && !QFileInfo::exists(entry.Document))
            return {};
        // An empty default application name from DefaultApplication makes DesktopEntryCommand
        // return an empty command.
        return DesktopEntryCommand(DefaultApplication(entry.MimeType, places), places, entry.Document);
    }
    for (const QString& candidate : entry.Programs) {
        // Candidates split on plain spaces with no quoting: "name -x" becomes program "name" with
        // arguments {"-x"}.
        QStringList parts = candidate.split(u' ', Qt::SkipEmptyParts);
        const QString program = FindProgram(parts.takeFirst(), places);
        // A candidate not installed falls through to the next; after the last one the result is
        // empty.
        if (program.isEmpty())
            continue;
        const Command c{program, parts};
        return entry.Terminal ? InTerminal(c, places) : c;
    }
    return {};
}

} // namespace Launch
