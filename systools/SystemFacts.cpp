/*
 * Gathers facts about the machine from the Linux proc, sys and etc files beneath a root directory
 * and turns them into "Label:   value" lines for a system information report. Lines is the entry
 * point: it reads memory, host name, machine id, OS release, kernel release, CPU, mounts and
 * serial ports through small parsers, in a fixed order. A file that cannot be read comes back as
 * empty text, and most values then show "unknown". Fields with no Linux counterpart get constant
 * values. Uptime and the serial-number formatting are exposed separately.
 */
#include "systools/SystemFacts.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>

#include <pwd.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace SystemFacts {
namespace {
// At most 1 MiB is read from each file, which bounds memory for large tables such as the mounts
// list.
constexpr qint64 MaxFactFile = 1 << 20;
// Caps the drive lines, so a system with thousands of mounts still gives a report of bounded
// length.
constexpr int MaxDriveLines = 200;
const QString Unknown = QStringLiteral("unknown");

QString ReadText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // A missing or unreadable file gives an empty string, the same result as an empty file.
    return QString::fromUtf8(f.read(MaxFactFile));
}

// Example: root "/" and "proc/uptime" join as "//proc/uptime", which cleanPath reduces to
// "/proc/uptime"; an empty root gives the same path.
QString Under(const QString& root, const QString& path) { return QDir::cleanPath(root + u'/' + path); }

QString OrUnknown(const QString& value) { return value.trimmed().isEmpty() ? Unknown : value.trimmed(); }

// A "Key:   value kB" line of /proc/meminfo in bytes; -1 when missing.
qint64 MemInfoBytes(const QString& meminfo, const QString& key) {
    // The key is escaped and anchored at a line start and followed by a colon, so "MemTotal"
    // cannot match another key that merely contains it.
    const QRegularExpression re(QStringLiteral("^%1:\\s*(\\d+)\\s*kB").arg(QRegularExpression::escape(key)),
                                QRegularExpression::MultilineOption);
    const auto m = re.match(meminfo);
    bool ok = false;
    const qint64 kb = m.hasMatch() ? m.captured(1).toLongLong(&ok) : -1;
    // Example: "MemTotal:   16384 kB" gives 16777216 bytes.
    return ok ? kb * 1024 : -1;
}

QString Bool(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

// Octal escapes of the mounts table (\040 is a space).
QString Unescape(const QString& field) {
    QString out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // Three characters must follow the backslash; otherwise, or when they are not octal
        // digits, the backslash is kept as text.
        if (field[i] == u'\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += QChar(code);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}
} // namespace

QString FormatUptime(quint64 ms) {
    // Example: 90061000 ms gives 1 day, leaving 3661000, then 1 hour, 1 minute and 1 second; the
    // leftover milliseconds are dropped.
    const quint64 days = ms / 86400000;
    ms -= days * 86400000;
    const quint64 hours = ms / 3600000;
    ms -= hours * 3600000;
    const quint64 minutes = ms / 60000;
    ms -= minutes * 60000;
    const quint64 seconds = ms / 1000;
    return QStringLiteral("%1 Days %2 Hours %3 Minutes %4 Seconds").arg(days).arg(hours).arg(minutes).arg(seconds);
}

qint64 UptimeMilliseconds(const QString& root) {
    // Only the first field of proc/uptime, the time since boot in seconds, is used.
    const QString text = ReadText(Under(root, QStringLiteral("proc/uptime"))).section(u' ', 0, 0);
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    // Example: "12345.67" gives 12345670; unreadable or negative text gives -1.
    return ok && seconds >= 0 ? qint64(seconds * 1000) : -1;
}

QString FormatSerial(quint32 serial) {
    // The high and low 16 bits each become four hex digits: 0x1234abcd gives "1234--ABCD".
    return QStringLiteral("%1--%2")
        .arg(serial >> 16, 4, 16, QLatin1Char('0'))
        .arg(serial & 0xffff, 4, 16, QLatin1Char('0'))
        .toUpper();
}

QString OsReleaseValue(const QString& text, const QString& key) {
    for (const QString& line : text.split(u'\n')) {
        const QString l = line.trimmed();
        // The key must be followed directly by "="; the first such line wins.
        if (!l.startsWith(key + u'='))
            continue;
        QString v = l.mid(key.size() + 1);
        // Matching outer quotes, double or single, are stripped: NAME="Foo Linux" gives Foo Linux.
        if (v.size() >= 2 && (v.startsWith(u'"') || v.startsWith(u'\'')) && v.endsWith(v[0]))
            v = v.mid(1, v.size() - 2);
        v.replace(QStringLiteral("\\\""), QStringLiteral("\"")).replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
        return v;
    }
    return {};
}

QStringList DriveLines(const QString& mountsTable) {
    static const QStringList fixed{QStringLiteral("ext2"),  QStringLiteral("ext3"),    QStringLiteral("ext4"),
                                   QStringLiteral("xfs"),   QStringLiteral("btrfs"),   QStringLiteral("f2fs"),
                                   QStringLiteral("zfs"),   QStringLiteral("jfs"),     QStringLiteral("reiserfs"),
                                   QStringLiteral("ntfs"),  QStringLiteral("ntfs3"),   QStringLiteral("overlay")};
    static const QStringList removable{QStringLiteral("vfat"), QStringLiteral("exfat"), QStringLiteral("msdos")};
    static const QStringList network{QStringLiteral("nfs"),  QStringLiteral("nfs4"),       QStringLiteral("cifs"),
                                     QStringLiteral("smb3"), QStringLiteral("fuse.sshfs"), QStringLiteral("9p")};
    static const QStringList optical{QStringLiteral("iso9660"), QStringLiteral("udf")};
    static const QStringList ram{QStringLiteral("tmpfs"), QStringLiteral("ramfs")};
    QStringList lines, seen;
    // Each row holds the device, mount point and file system type, separated by spaces; rows with
    // fewer fields are skipped.
    for (const QString& row : mountsTable.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = row.split(u' ', Qt::SkipEmptyParts);
        if (f.size() < 3)
            continue;
        const QString point = Unescape(f[1]);
        const QString type = f[2];
        QString kind;
        // Types outside these lists give no line at all, which leaves out pseudo file systems such
        // as proc.
        if (fixed.contains(type))
            kind = QStringLiteral(" Fixed Drive");
        else if (removable.contains(type))
            kind = QStringLiteral(" Floppy Drive");
        else if (network.contains(type))
            kind = QStringLiteral(" Network Drive");
        else if (optical.contains(type))
            kind = QStringLiteral(" CD-ROM Drive");
        else if (ram.contains(type) && !point.startsWith(QLatin1String("/dev")) && !point.startsWith(QLatin1String("/run")) &&
                 !point.startsWith(QLatin1String("/sys")))
            kind = QStringLiteral(" RAM Disk");
        // A mount point stacked more than once is listed only at its first row.
        if (kind.isEmpty() || seen.contains(point))
            continue;
        seen << point;
        // Example: "/dev/sda1 / ext4 rw 0 0" gives "/ Fixed Drive"; each kind text starts with a
        // space to separate it from the mount point.
        lines << point + kind;
        if (lines.size() >= MaxDriveLines)
            break;
    }
    return lines;
}

QStringList SerialPorts(const QString& root) {
    QStringList ports;
    const QDir tty(Under(root, QStringLiteral("sys/class/tty")));
    // Ports are listed in name order.
    for (const QString& name : tty.entryList({QStringLiteral("ttyS*"), QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*")},
                                             QDir::Dirs | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString dir = tty.filePath(name);
        if (!QFileInfo::exists(dir + QStringLiteral("/device")))
            continue; // no hardware behind it
        // A legacy port without a UART reports type 0.
        if (name.startsWith(QLatin1String("ttyS")) && ReadText(dir + QStringLiteral("/type")).trimmed() == u'0')
            continue;
        // The result names the device node under /dev, not under root.
        ports << QStringLiteral("/dev/") + name;
    }
    return ports;
}

QStringList Lines(const QString& root) {
    QStringList out;
    const QString meminfo = ReadText(Under(root, QStringLiteral("proc/meminfo")));
    const qint64 total = MemInfoBytes(meminfo, QStringLiteral("MemTotal"));
    const qint64 available = MemInfoBytes(meminfo, QStringLiteral("MemAvailable"));
    // Bytes are printed in full, without units beyond "Bytes".
    out << QStringLiteral("Physical memory:   ") + (total < 0 ? Unknown : QString::number(total) + QStringLiteral(" Bytes"));
    out << QStringLiteral("Available memory:   ") +
               (available < 0 ? Unknown : QString::number(available) + QStringLiteral(" Bytes"));
    out << QStringLiteral("Computer name:   ") +
               OrUnknown(ReadText(Under(root, QStringLiteral("proc/sys/kernel/hostname"))));
    // Unlike the other text fields, an unreadable machine id leaves the value blank instead of
    // "unknown".
    out << QStringLiteral("Windows Product ID:   ") + ReadText(Under(root, QStringLiteral("etc/machine-id"))).trimmed();
    QString osRelease = ReadText(Under(root, QStringLiteral("etc/os-release")));
    if (osRelease.isEmpty())
        osRelease = ReadText(Under(root, QStringLiteral("usr/lib/os-release")));
    const QString kernel = ReadText(Under(root, QStringLiteral("proc/sys/kernel/osrelease"))).trimmed();
    out << QStringLiteral("Product:   ") + OrUnknown(OsReleaseValue(osRelease, QStringLiteral("NAME")));
    out << QStringLiteral("Edition:   ") + OrUnknown(OsReleaseValue(osRelease, QStringLiteral("VERSION")));
    out << QStringLiteral("Build Number:   ") + OrUnknown(kernel);
    out << QStringLiteral("Service Pack:   ");
    out << QStringLiteral("Service Pack Major:   0") << QStringLiteral("Service Pack Minor:   0");
    out << QStringLiteral("Product Type:   NA");
    // True only for a 32-bit x86 build running on a 64-bit x86 processor.
    const bool wow64 = QSysInfo::buildCpuArchitecture() == QLatin1String("i386") &&
                       QSysInfo::currentCpuArchitecture() == QLatin1String("x86_64");
    out << QStringLiteral("Is Win9x:   False") << QStringLiteral("Is WinNT:   False")
        << QStringLiteral("Is Server:   False") << QStringLiteral("Is Tablet:   False")
        << QStringLiteral("Is Media Center:   False") << QStringLiteral("Is WOW64:   ") + Bool(wow64);
    QString user;
    // The name belongs to the effective user id and is cut to 100 characters.
    if (const passwd* pw = ::getpwuid(::geteuid()))
        user = QString::fromLocal8Bit(pw->pw_name);
    out << QStringLiteral("User name:   ") + OrUnknown(user.left(100));
    // Major and minor of the kernel release: "6.8.0-45-generic" gives "6.8".
    const QRegularExpressionMatch version = QRegularExpression(QStringLiteral("^(\\d+)\\.(\\d+)")).match(kernel);
    out << QStringLiteral("OS version:   ") +
               (version.hasMatch() ? version.captured(1) + u'.' + version.captured(2) : Unknown);
    const QString cpuinfo = ReadText(Under(root, QStringLiteral("proc/cpuinfo")));
    // Each "processor" line in cpuinfo counts as one logical processor.
    const qsizetype processors =
        cpuinfo.count(QRegularExpression(QStringLiteral("^processor\\s*:"), QRegularExpression::MultilineOption));
    out << QStringLiteral("Processors:   ") + (processors > 0 ? QString::number(processors) : Unknown);
    // The first "model name" line is used, so mixed processors show only the first model.
    const auto model = QRegularExpression(QStringLiteral("^model name\\s*:\\s*(.+)$"), QRegularExpression::MultilineOption)
                           .match(cpuinfo);
    out << QStringLiteral("Processor type:   ") + (model.hasMatch() ? model.captured(1).trimmed() : Unknown);
    QString mounts = ReadText(Under(root, QStringLiteral("proc/self/mounts")));
    if (mounts.isEmpty())
        mounts = ReadText(Under(root, QStringLiteral("proc/mounts")));
    out << DriveLines(mounts);
    out << SerialPorts(root);
    struct statvfs st {};
    // The file system id is cut to 32 bits; when statvfs fails the serial is 0 and prints as
    // "0000--0000".
    const quint32 serial = ::statvfs(QFile::encodeName(root).constData(), &st) == 0 ? quint32(st.f_fsid) : 0;
    out << QStringLiteral("Hard drive s/n: ") + FormatSerial(serial);
    return out;
}

} // namespace SystemFacts
