/*
 * Holds the FTP window's widget-free rules. Directory rows are told apart from file rows by a
 * leading marker. The transfer gauge is derived from two byte counts, a server name is checked
 * before it becomes a local file name, and the host box's text is split into a host and a port.
 * Local directory listings and the drive selector's roots are also read here.
 */
#include "ftp/FtpRules.h"

#include "platform/Files.h"

#include <QDir>
#include <algorithm>
#include <QStorageInfo>

bool IsDirRow(const QString& row) {
    return row.startsWith(DirMarker);
}

QString RowName(const QString& row) {
    return IsDirRow(row) ? row.mid(DirMarker.size()) : row;
}

// Example: 1,500 of 3,000 bytes gives 50; a non-positive count or expected size gives 0.
int TransferPercent(qint64 bytes, qint64 expected) {
    if (expected <= 0 || bytes <= 0)
        return 0;
    // A transfer that runs past the expected size stays at 100 instead of going beyond the gauge's
    // range.
    if (bytes >= expected)
        return 100;
    return int(__int128(bytes) * 100 / expected); // wide enough for any size
}

QString DownloadRefusal(const QString& name) {
    // When IsPlainFileName accepts the name, no reason is returned and the download may go ahead.
    if (IsPlainFileName(name))
        return {};
    QString shown = name;
    // Control characters are replaced by "?" only in the copy shown in the message, so the reason
    // text stays on one line.
    for (QChar& c : shown)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u'?';
    return QStringLiteral("Refused to download \"%1\": the name is not a plain file name.")
        .arg(shown);
}

QList<TLocalEntry> LocalEntries(const QString& folder, const QString& mask) {
    QDir dir(folder);
    QDir::Filters filters = QDir::AllEntries | QDir::Hidden | QDir::System;
    // "", "*" and "*.*" all list every entry, directories included.
    const bool all = mask.isEmpty() || mask == QStringLiteral("*") || mask == QStringLiteral("*.*");
    if (!all) {
        dir.setNameFilters({mask});
        // With a real mask only files are listed, so directories and the "." and ".." rows drop
        // out.
        filters = QDir::Files | QDir::Hidden | QDir::System;
    }
    // By name, ignoring case, "." and ".." first: the order NTFS enumerates in, where the
    // Linux file systems give no order at all.
    QList<TLocalEntry> out, dots;
    for (const QFileInfo& fi : dir.entryInfoList(filters, QDir::Name | QDir::IgnoreCase)) {
        const bool isDir = fi.isDir();
        const TLocalEntry entry{isDir ? DirMarker + fi.fileName() : fi.fileName(), fi.size()};
        // The dot entries are collected apart so that they can be put ahead of the name-sorted
        // entries.
        if (fi.fileName() == QLatin1String(".") || fi.fileName() == QLatin1String(".."))
            dots.append(entry);
        else
            out.append(entry);
    }
    // Both dot rows carry the same marker, so the "." row is the shorter one and comes first.
    std::sort(dots.begin(), dots.end(), [](const TLocalEntry& a, const TLocalEntry& b) { return a.Row.size() < b.Row.size(); });
    return dots + out;
}

bool SplitHostPort(const QString& text, QString& host, int& port, QString& error) {
    const QString t = text.trimmed();
    QString portText;
    // A bracketed address may contain colons of its own; only a colon after the "]" starts the
    // port.
    if (t.startsWith(u'[')) {
        const qsizetype close = t.indexOf(u']');
        if (close < 0) {
            error = QStringLiteral("The address \"%1\" lacks its closing \"]\".").arg(t);
            return false;
        }
        host = t.mid(1, close - 1);
        const QString rest = t.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(u':')) {
                error = QStringLiteral("The address \"%1\" is not a host name with an optional port.").arg(t);
                return false;
            }
            portText = rest.mid(1);
        }
    } else if (t.count(u':') == 1) {
        host = t.section(u':', 0, 0);
        portText = t.section(u':', 1);
    } else {
        // Two or more colons without brackets are read as an IPv6 address with no port.
        host = t; // a name, an IPv4 address or a bare IPv6 address
    }
    // The default port is set before any port text is parsed, so every accepted address has a
    // port.
    port = 21;
    if (!portText.isNull()) {
        bool ok = false;
        const int p = portText.toInt(&ok);
        // Text that is not a whole number, such as "21a", fails here, as does 0 or 65536.
        if (!ok || p < 1 || p > 65535) {
            error = QStringLiteral("\"%1\" is not a port number (1 to 65535).").arg(portText);
            return false;
        }
        port = p;
    }
    // The host is checked after the port, so ":21" is reported as lacking a host name.
    if (host.isEmpty()) {
        error = QStringLiteral("No host name is given.");
        return false;
    }
    return true;
}

QStringList LocalRoots() {
    // The root path is listed first; a mounted volume whose root path is already listed is
    // skipped.
    QStringList roots{QDir::rootPath()};
    for (const QStorageInfo& s : QStorageInfo::mountedVolumes())
        if (s.isValid() && s.isReady() && !roots.contains(s.rootPath()))
            roots.append(s.rootPath());
    return roots;
}
