/*
 * Makes the program the desktop's default browser through the freedesktop tools and also writes
 * Windows-style class keys into the settings store. Register works in a fixed order. It checks for
 * xdg-mime and the applications folder, writes the desktop entry when needed and saves the
 * previous handlers. Then it writes the class entries, sets the default with xdg-mime, reads back
 * each type and xdg-settings' answer, and last checks $BROWSER. Every failure or disagreement
 * becomes an EInOutError. External tools run through RunTool with timeouts and capped output.
 */
#include "platform/DefaultBrowser.h"

#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace DefaultBrowser {
namespace {
// Applies separately to starting and to finishing, so a hung tool costs up to 15 s + 15 s + 1 s
// for the kill.
constexpr int ToolTimeoutMs = 15000;
// Per stream, in bytes; a longer answer is cut, not refused.
constexpr qint64 MaxToolOutput = 4096;
// A larger entry file is read only in part.
constexpr qint64 MaxEntrySize = 64 * 1024;

// ran stays false when the tool is not found, does not start, times out or crashes; exitCode then
// keeps -1 unless the process ended.
struct ToolResult {
    bool ran = false;
    int exitCode = -1;
    QString output; // standard output
    QString errors; // standard error
};

ToolResult RunTool(const QString& program, const QStringList& args) {
    ToolResult r;
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return r;
    QProcess p;
    p.start(path, args);
    if (!p.waitForStarted(ToolTimeoutMs))
        return r;
    // On timeout the process is killed and briefly awaited, so QProcess is not destroyed while it
    // still runs.
    if (!p.waitForFinished(ToolTimeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
        return r;
    }
    r.ran = p.exitStatus() == QProcess::NormalExit;
    r.exitCode = p.exitCode();
    r.output = QString::fromLocal8Bit(p.readAllStandardOutput().left(MaxToolOutput)).trimmed();
    r.errors = QString::fromLocal8Bit(p.readAllStandardError().left(MaxToolOutput)).trimmed();
    return r;
}
} // namespace

QStringList HandledTypes() {
    return {QStringLiteral("x-scheme-handler/http"), QStringLiteral("x-scheme-handler/https"),
            QStringLiteral("text/html")};
}

// "/usr/bin/qm" stays bare, "/opt/a%b" becomes "/opt/a%%b", and "/opt/a $b" becomes "/opt/a \$b"
// in quotes, written as "/opt/a \\$b" after the second pass.
QString QuoteExec(const QString& program) {
    // A path without reserved characters stays bare: the desktop's own tools (xdg-mime)
    // take the first word of Exec= as the program and do not undo quotes.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needsQuotes = false;
    for (QChar c : program)
        needsQuotes = needsQuotes || reserved.contains(c);
    if (!needsQuotes)
        return QString(program).replace(u'%', QStringLiteral("%%"));
    // Inside quotes " ` $ \ take a backslash; the value then escapes every backslash
    // once more as a desktop-entry string, and % is doubled as a field code.
    QString quoted;
    for (QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    QString value;
    const QString full = QStringLiteral("\"") + quoted + QStringLiteral("\"");
    // The second pass escapes the whole quoted string as a desktop-entry value, the quotes
    // included.
    for (QChar c : full) {
        if (c == u'\\')
            value += QStringLiteral("\\\\");
        else if (c == u'%')
            value += QStringLiteral("%%");
        else if (c == u'\n')
            value += QStringLiteral("\\n");
        else
            value += c;
    }
    return value;
}

// %1 takes the quoted path; %u is not an arg placeholder and stays as the field code for one URL.
QString DesktopEntry(const QString& exePath) {
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Quillmoor\n"
                          "GenericName=Web Browser\n"
                          "Comment=Browse the web\n"
                          "Exec=%1 %u\n"
                          "Icon=quillmoor\n"
                          "Terminal=false\n"
                          "Categories=Network;WebBrowser;\n"
                          "MimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;\n"
                          "StartupNotify=true\n"
                          "StartupWMClass=Quillmoor\n")
        .arg(QuoteExec(exePath));
}

// The user's writable folder is skipped so a copy written earlier is not taken for the installed
// entry; the first other folder with a readable file wins.
QByteArray InstalledEntry() {
    const QString user = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        if (QDir::cleanPath(folder) == QDir::cleanPath(user))
            continue;
        QFile file(QDir(folder).filePath(DesktopFile));
        if (file.open(QIODevice::ReadOnly))
            return file.read(MaxEntrySize);
    }
    return {};
}

// Only the first line of the answer counts; a missing tool, a timeout or a non-zero exit all give
// "".
QString QueryDefault(const QString& type) {
    const ToolResult r = RunTool(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), type});
    return r.ran && r.exitCode == 0 ? r.output.section(u'\n', 0, 0).trimmed() : QString();
}

void WriteClassEntries(const QString& exePath, TRegistry& classes) {
    // The two-argument arg fills %1 and %2 in one pass, so the inserted "%1" stays literal:
    // "<exe>" "%1".
    const QString command = QStringLiteral("\"%1\" \"%2\"").arg(exePath, QStringLiteral("%1"));
    // A key that cannot be opened (or created) is skipped silently.
    auto write = [&classes](const QString& key, const QString& name, const QString& value) {
        if (!classes.OpenKey(key, true))
            return;
        classes.WriteString(name, value);
        classes.CloseKey();
    };
    const QString app = QStringLiteral("Applications\\Quillmoor.exe\\shell\\");
    // An empty name writes the key's default value.
    write(app, QString(), QStringLiteral("Quillmoor"));
    write(app, QStringLiteral("FriendlyCache"), QStringLiteral("Quillmoor"));
    // Written directly because write only handles strings.
    if (classes.OpenKey(app, true)) {
        classes.WriteBinary(QStringLiteral("FriendlyCacheCTime"), QByteArray::fromHex("00467348A256C201"));
        classes.CloseKey();
    }
    write(app + QStringLiteral("Quillmoor\\command\\"), QString(), command);
    // Four entries above plus three for each of these five classes make nineteen.
    for (const char* cls : {"file", "ftp", "htmlfile", "http", "InternetShortcut"}) {
        const QString base = QString::fromLatin1(cls) + QStringLiteral("\\shell\\");
        write(base, QString(), QStringLiteral("Quillmoor"));
        write(base + QStringLiteral("Quillmoor\\command\\"), QString(), command);
        write(base + QStringLiteral("open\\command\\"), QString(), command);
    }
}

void Register(const QString& exePath, TRegistry& classes, TRegistry& user) {
    // Checked first, so nothing is written when the tool is missing.
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
        throw EInOutError(QStringLiteral("The desktop's tools (xdg-utils) are not installed."));
    const QString apps = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    if (apps.isEmpty() || !QDir().mkpath(apps))
        throw EInOutError(QStringLiteral("The applications folder cannot be created."));
    // An installed program's own entry (in the desktop's data folders) serves as it is when
    // it is the entry written here; a copy in the user's folder would only hide later
    // installations. A copy that is there already is brought in line.
    const QByteArray entry = DesktopEntry(exePath).toUtf8();
    const QString userEntry = QDir(apps).filePath(DesktopFile);
    // A user copy is written to refresh one that exists, or when no installed entry matches byte
    // for byte, e.g. one made for another path.
    if (QFileInfo::exists(userEntry) || InstalledEntry() != entry)
        SaveFileAtomically(userEntry, entry);

    // The handlers in use so far, so they can be set back by hand.
    if (user.OpenKey(QStringLiteral("\\Software\\Quillmoor\\PreviousHandlers"), true)) {
        for (const QString& type : HandledTypes()) {
            const QString previous = QueryDefault(type);
            if (!previous.isEmpty() && previous != DesktopFile)
                user.WriteString(type, previous);
        }
        user.CloseKey();
    }
    // Written before the xdg-mime steps; a later failure does not undo them.
    WriteClassEntries(exePath, classes);

    // One call sets all three types: default, the file name, then each type.
    const ToolResult set =
        RunTool(QStringLiteral("xdg-mime"), QStringList{QStringLiteral("default"), DesktopFile} + HandledTypes());
    if (!set.ran || set.exitCode != 0)
        throw EInOutError(QStringLiteral("The desktop could not record the default web browser: %1")
                              .arg(set.errors.isEmpty() ? QStringLiteral("xdg-mime failed") : set.errors));
    QStringList refused;
    // Every disagreeing type is collected, so the message names all of them at once.
    for (const QString& type : HandledTypes()) {
        const QString answer = QueryDefault(type);
        if (answer != DesktopFile)
            refused << QStringLiteral("%1 (%2)").arg(type, answer.isEmpty() ? QStringLiteral("no answer") : answer);
    }
    // The desktop's own answer for "the web browser", where it gives one.
    const ToolResult browserSetting =
        RunTool(QStringLiteral("xdg-settings"), {QStringLiteral("get"), QStringLiteral("default-web-browser")});
    // xdg-settings is optional: a missing tool, a failure or an empty answer is ignored, and only
    // a different answer counts.
    if (browserSetting.ran && browserSetting.exitCode == 0 && !browserSetting.output.isEmpty() &&
        browserSetting.output != DesktopFile)
        refused << QStringLiteral("the web browser (%1)").arg(browserSetting.output);
    if (!refused.isEmpty())
        throw EInOutError(QStringLiteral("The desktop did not accept Quillmoor as its default web browser for: %1.")
                              .arg(refused.join(QStringLiteral(", "))));
    // Reached only after the desktop accepted everything, so this error reports a registration
    // that is in place.
    const QString browser = qEnvironmentVariable("BROWSER");
    if (!browser.isEmpty())
        throw EInOutError(QStringLiteral("Quillmoor is registered, but the environment variable BROWSER is set to "
                                         "\"%1\", so links still open there.")
                              .arg(browser));
}

} // namespace DefaultBrowser
