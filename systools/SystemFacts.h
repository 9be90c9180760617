#pragma once
// The facts the About window lists, read from the system's files under a root folder
// ("/" on a running system, a fixture folder in tests). Every value that cannot be read
// shows "unknown"; the list always goes on.
#include <QString>
#include <QStringList>

namespace SystemFacts {

// "12 Days 3 Hours 4 Minutes 5 Seconds" for a duration in milliseconds (64 bits: no wrap).
QString FormatUptime(quint64 milliseconds);
// Milliseconds since boot from <root>/proc/uptime; -1 when unreadable.
qint64 UptimeMilliseconds(const QString& root = QStringLiteral("/"));

// A 32-bit volume serial as two groups of four upper-case hex digits, "--" between.
QString FormatSerial(quint32 serial);

// The lines of the About window's system page, in their fixed order.
QStringList Lines(const QString& root = QStringLiteral("/"));

// Parts of it, for tests.
// key=value pairs of an os-release file (quotes and escapes removed).
QString OsReleaseValue(const QString& text, const QString& key);
// Drive lines from a mounts table: "<mount point> Fixed Drive", ... ; pseudo file
// systems left out, escaped characters (\040) decoded.
QStringList DriveLines(const QString& mountsTable);
// Serial ports found under <root>/sys/class/tty, as device paths.
QStringList SerialPorts(const QString& root);

} // namespace SystemFacts
