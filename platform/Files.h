#pragma once
// File helpers shared by every part that writes files or stores names from outside.
#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <memory>

class QSaveFile;

// Writes data to a temporary file in the same folder and renames it over path, so the
// old file stays whole if anything fails. Throws EInOutError with the reason.
void SaveFileAtomically(const QString& path, const QByteArray& data);
// The same, the new file getting exactly these permissions before any data is written
// (for files that hold passwords).
void SaveFileAtomically(const QString& path, const QByteArray& data, QFileDevice::Permissions permissions);

// A file written in parts through a temporary file beside it. Commit makes the data
// durable, renames it over path and makes the new name durable; destroyed without
// Commit, it removes the temporary file and the old file stays as it was. The
// permissions, when given, are set before any data is written. Write and Commit throw
// EInOutError with the system's reason.
class TAtomicFile {
public:
    explicit TAtomicFile(const QString& path, QFileDevice::Permissions permissions = {});
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;
    void Write(const char* data, qsizetype size);
    void Write(const QByteArray& data) { Write(data.constData(), data.size()); }
    void Commit();

private:
    QString path;
#ifdef Q_OS_UNIX
    [[noreturn]] void fail(int error) const;
    [[noreturn]] void abandon(int error);
    QByteArray targetName, folderName, tempName;
    int fd = -1;
    qint64 written = 0, kicked = 0;
#else
    std::unique_ptr<QSaveFile> file;
#endif
};

// Writes data to path readable and writable by the user only, never through a symbolic
// link (a link at path is replaced by the file). Throws EInOutError with the reason.
void WritePrivateFile(const QString& path, const QByteArray& data);

// Makes sure path is a folder of the user's own that nobody else may enter (0700): a
// symbolic link there is removed first, missing parents are created. Throws EInOutError
// when the folder cannot be made private.
void MakePrivateFolder(const QString& path);

// Reads a whole file; throws EInOutError when it cannot be opened or read.
QByteArray ReadWholeFile(const QString& path);

// Reduces a path that came from outside (server, message, crawled address) to a relative
// path that stays inside any folder it is joined to: segments are split at "/" and "\",
// empty, "." and ".." segments are dropped, control characters (NUL included) removed and
// a drive letter's colon dropped. Returns "" when nothing usable is left.
QString SafeRelativePath(const QString& path);

// The last segment of a name from outside, cleaned the same way; "" when nothing is left.
QString SafeBaseName(const QString& name);

// True when name can be used as is as one file name inside a folder: not empty, not "."
// or "..", and without "/", "\" or control characters.
bool IsPlainFileName(const QString& name);

// True when path, resolved, lies inside folder (or is the folder).
bool IsInsideFolder(const QString& folder, const QString& path);

// Deletes a folder with everything in it, silently; symbolic links are removed, never
// followed. Returns false when anything could not be removed.
bool DeleteTree(const QString& path);
