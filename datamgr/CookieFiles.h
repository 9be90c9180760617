#pragma once
// The Cookies tab's work on the folder, without widgets: which files it lists, how a
// file's text is read for showing, and the search over the rows.
#include <QString>
#include <QStringList>

namespace datamgr {

constexpr int MaxListedCookieFiles = 10000;
constexpr qint64 MaxShownCookieBytes = 256 * 1024;

// Names of the plain files "*.txt" (any letter case) directly in folder, by name; folders
// and special files (pipes, devices) are left out. At most limit names; *more is set when
// there were more.
QStringList ListCookieFiles(const QString& folder, int limit = MaxListedCookieFiles, bool* more = nullptr);

// The text of a file for the memo: at most MaxShownCookieBytes, then a last line saying
// the rest is not shown. Throws EInOutError (the reason as its message) when it cannot be read.
QString ReadShownFile(const QString& path);

// The first row that contains answer, ASCII letters compared without case; -1 when none
// does or answer is empty.
int FindCookieRow(const QStringList& rows, const QString& answer);

} // namespace datamgr
