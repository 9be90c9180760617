/*
 * Widget-free helpers for the Cookies tab: list a folder's *.txt files up to a cap, read one
 * file's text up to a size limit, and find a list row by a substring compared without ASCII case.
 */
#include "datamgr/CookieFiles.h"

#include "platform/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace datamgr {

namespace {
// Upper case of the ASCII letters only, as the search compares.
QString AsciiUpper(const QString& s) {
    // Only a-z change, so "abc" matches "ABC" while "é" and "É" stay different.
    QString out = s;
    for (QChar& c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return out;
}
} // namespace

QStringList ListCookieFiles(const QString& folder, int limit, bool* more) {
    if (more)
        *more = false;
    QStringList names;
    // An empty folder is never handed to QDir, which would read the current directory instead.
    if (folder.isEmpty())
        return names;
    const QFileInfoList entries =
        QDir(folder).entryInfoList({QStringLiteral("*.txt")}, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& e : entries) {
        // The limit is tested before adding: with limit 2 and three files, two names come back and
        // *more is true.
        if (names.size() >= limit) {
            if (more)
                *more = true;
            break;
        }
        names << e.fileName();
    }
    return names;
}

QString ReadShownFile(const QString& path) {
    // Folders and special files are refused by their type before opening; a missing path passes
    // these checks and fails at open with the system's reason.
    const QFileInfo info(path);
    if (info.isDir())
        throw EInOutError(QStringLiteral("Cannot open \"%1\": it is a folder").arg(path));
    if (info.exists() && !info.isFile())
        throw EInOutError(QStringLiteral("Cannot open \"%1\": not a plain file").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    // Reading one byte past the limit shows whether more follows without reading the whole file: a
    // 300 KiB file gives 262144 bytes and the note "larger than 256 KiB".
    const QByteArray data = file.read(MaxShownCookieBytes + 1);
    QString text = QString::fromUtf8(data.left(MaxShownCookieBytes));
    if (data.size() > MaxShownCookieBytes)
        text += QStringLiteral("\n[The file is larger than %1 KiB; the rest is not shown.]").arg(MaxShownCookieBytes / 1024);
    return text;
}

int FindCookieRow(const QStringList& rows, const QString& answer) {
    const QString wanted = AsciiUpper(answer);
    // Without this check an empty answer would match the first row, since every string contains
    // "".
    if (wanted.isEmpty())
        return -1;
    for (int i = 0; i < rows.size(); ++i)
        if (AsciiUpper(rows[i]).contains(wanted))
            return i;
    return -1;
}

} // namespace datamgr
