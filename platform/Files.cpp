/*
 * Writes, reads and names files for the rest of the program. On Unix the atomic save creates a
 * fresh temporary file beside the target with O_EXCL, writes it in full, flushes it with fsync,
 * renames it over the target and then flushes the folder; elsewhere QSaveFile does that job.
 * Private files and folders get owner-only modes and are not written through symbolic links. Reads
 * use pread on one descriptor and split a large file between two threads. The name helpers reduce
 * outside text to path segments that cannot climb out of a folder, and failed writes, reads and
 * folder creations throw EInOutError with the system's reason.
 */
#include "platform/Files.h"

#include "platform/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#endif

// Without permissions, the new file copies the mode of the file it replaces, or gets the usual
// umask-reduced mode when nothing is being replaced.
void SaveFileAtomically(const QString& path, const QByteArray& data) {
    SaveFileAtomically(path, data, QFileDevice::Permissions());
}

#ifdef Q_OS_UNIX
namespace {
// Translates Qt's permission flags bit by bit into a POSIX mode, and ignores flags that have no
// pair in the table. Example: ReadOwner | WriteOwner gives S_IRUSR | S_IWUSR, which is 0600.
mode_t modeOf(QFileDevice::Permissions p) {
    mode_t m = 0;
    const std::pair<QFileDevice::Permission, mode_t> bits[] = {
        {QFileDevice::ReadOwner, S_IRUSR}, {QFileDevice::WriteOwner, S_IWUSR}, {QFileDevice::ExeOwner, S_IXUSR},
        {QFileDevice::ReadGroup, S_IRGRP}, {QFileDevice::WriteGroup, S_IWGRP}, {QFileDevice::ExeGroup, S_IXGRP},
        {QFileDevice::ReadOther, S_IROTH}, {QFileDevice::WriteOther, S_IWOTH}, {QFileDevice::ExeOther, S_IXOTH}};
    for (const auto& [flag, bit] : bits)
        if (p & flag)
            m |= bit;
    return m;
}
} // namespace

// The reason of a failure is the system's own ("No space left on device"), never a
// generic one; the old file stays untouched until the new one is complete on disk.
TAtomicFile::TAtomicFile(const QString& path, QFileDevice::Permissions permissions) : path(path) {
    // A link the user made stays a link: the file it points to is replaced.
    QString target = path;
    // For a link, the rename later lands on the link's target, so the link itself stays in place.
    const QFileInfo info(path);
    if (info.isSymLink())
        target = info.symLinkTarget();
    targetName = QFile::encodeName(target);
    folderName = QFile::encodeName(QFileInfo(target).absolutePath());
    struct stat existing {};
    // Only a regular file's mode is copied; a missing target, or one that is not a regular file,
    // leaves the new file at its creation mode.
    const bool exists = stat(targetName.constData(), &existing) == 0 && S_ISREG(existing.st_mode);
    // The temporary name adds 14 bytes; a target name near the file system's limit keeps
    // only its first bytes there, so any name that can be stored can be saved.
    const QByteArray tempBase = QFile::encodeName(QFileInfo(target).fileName()).left(200);
    // Up to 100 random names are tried. O_EXCL makes a name already in use fail with EEXIST, which
    // only moves on to the next name, while any other error stops at once with its own reason.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tempName = folderName + "/." + tempBase + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 16) + ".tmp";
        // With explicit permissions the file starts at 0600, so no other user can open it before
        // fchmod sets the final mode; otherwise it starts at 0666 reduced by the umask, like any
        // new file.
        fd = open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, permissions ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            fail(errno);
    }
    // Reached only when all 100 names were already taken.
    if (fd < 0)
        fail(EEXIST);
    // The mode is set on the descriptor before any data is written, so the data never sits in a
    // file with a wider mode.
    if (permissions) {
        if (fchmod(fd, modeOf(permissions)) != 0)
            abandon(errno);
    } else if (exists && fchmod(fd, existing.st_mode & 07777) != 0) {
        abandon(errno);
    }
}

// An open descriptor here means Commit was not called or did not reach the close; the temporary
// file is removed and the target is never touched.
TAtomicFile::~TAtomicFile() {
    if (fd >= 0) {
        close(fd);
        unlink(tempName.constData());
    }
}

void TAtomicFile::fail(int error) const {
    throw EInOutError(QStringLiteral("Cannot write \"%1\": %2").arg(path, QString::fromLocal8Bit(std::strerror(error))));
}

// Closes and removes the temporary file before throwing, and sets fd to -1 so the destructor does
// not repeat the work.
void TAtomicFile::abandon(int error) {
    close(fd);
    fd = -1;
    unlink(tempName.constData());
    fail(error);
}

// After a failed write or after Commit, fd is -1, so any further call fails with EBADF.
void TAtomicFile::Write(const char* data, qsizetype size) {
    if (fd < 0)
        fail(EBADF);
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size_t(size - done));
        // A write interrupted by a signal is retried, and a partial write continues from where it
        // stopped.
        if (n < 0 && errno == EINTR)
            continue;
        // A write that returns 0 made no progress and would loop forever, so it is reported as a
        // full disk.
        if (n <= 0)
            abandon(n < 0 ? errno : ENOSPC);
        done += n;
    }
    written += size;
#ifdef Q_OS_LINUX
    // Start writing back what is complete while the caller produces the rest, so Commit
    // waits only for the tail instead of the whole file.
    constexpr qint64 kick = 8 << 20;
    // Example: three writes of 3 MiB each leave written at 9 MiB after the third, which passes the
    // 8 MiB mark, so [0, 9 MiB) is queued for write-back and kicked becomes 9 MiB.
    if (written - kicked >= kick) {
        sync_file_range(fd, kicked, written - kicked, SYNC_FILE_RANGE_WRITE);
        kicked = written;
    }
#endif
}

void TAtomicFile::Commit() {
    if (fd < 0)
        fail(EBADF);
    // The data is forced to disk before the rename; without this, a crash could leave the new name
    // pointing at an empty or partial file.
    if (fsync(fd) != 0)
        abandon(errno);
    // fd is cleared before close, so neither the destructor nor a later call closes the descriptor
    // again, whatever close returns.
    const int closing = fd;
    fd = -1;
    if (close(closing) != 0) {
        const int error = errno;
        unlink(tempName.constData());
        fail(error);
    }
    // rename replaces the target in one step, so a reader sees either the old file or the new one,
    // never a mix.
    if (rename(tempName.constData(), targetName.constData()) != 0) {
        const int error = errno;
        unlink(tempName.constData());
        fail(error);
    }
    // The new name is durable only once the folder's entry is on disk too.
    const int folder = open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The rename has already happened, so a folder that cannot be opened or flushed raises no
    // error.
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
}

// The TAtomicFile is a local, so a throw from Write or Commit destroys it, and that removes the
// temporary file.
void SaveFileAtomically(const QString& path, const QByteArray& data, QFileDevice::Permissions permissions) {
    TAtomicFile file(path, permissions);
    file.Write(data.constData(), data.size());
    file.Commit();
}
#else
// QSaveFile writes to a temporary file and renames it on commit, which the Unix branch does by
// hand.
TAtomicFile::TAtomicFile(const QString& path, QFileDevice::Permissions permissions)
    : path(path), file(std::make_unique<QSaveFile>(path)) {
    if (!file->open(QIODevice::WriteOnly))
        throw EInOutError(QStringLiteral("Cannot write \"%1\": %2").arg(path, file->errorString()));
    // cancelWriting makes QSaveFile discard its temporary file instead of committing it, so the
    // target stays as it was.
    if (permissions && !file->setPermissions(permissions)) {
        file->cancelWriting();
        throw EInOutError(QStringLiteral("Cannot set the permissions of \"%1\"").arg(path));
    }
}

// A file that is still open here was never committed; cancelling it discards the temporary file.
TAtomicFile::~TAtomicFile() {
    if (file && file->isOpen())
        file->cancelWriting();
}

void TAtomicFile::Write(const char* data, qsizetype size) {
    // A short write counts as a failure, and the file is cancelled at once so a later Commit
    // cannot save the partial data.
    if (file->write(data, size) != size) {
        const QString reason = file->errorString();
        file->cancelWriting();
        throw EInOutError(QStringLiteral("Cannot write \"%1\": %2").arg(path, reason));
    }
}

void TAtomicFile::Commit() {
    if (!file->commit()) {
        const QString reason = file->errorString();
        file->cancelWriting();
        throw EInOutError(QStringLiteral("Cannot write \"%1\": %2").arg(path, reason));
    }
}

void SaveFileAtomically(const QString& path, const QByteArray& data, QFileDevice::Permissions permissions) {
    TAtomicFile file(path, permissions);
    file.Write(data.constData(), data.size());
    file.Commit();
}
#endif

#ifdef Q_OS_UNIX
namespace {
[[noreturn]] void failWith(const QString& what, const QString& path, int error) {
    throw EInOutError(QStringLiteral("%1 \"%2\": %3").arg(what, path, QString::fromLocal8Bit(std::strerror(error))));
}
} // namespace

// Unlike SaveFileAtomically, this writes in place: O_TRUNC empties an existing file before the new
// data goes in.
void WritePrivateFile(const QString& path, const QByteArray& data) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // A link at path is removed so that open creates a plain file there; O_NOFOLLOW then makes the
    // open fail rather than follow a link that appears in between.
    if (lstat(name.constData(), &st) == 0 && S_ISLNK(st.st_mode))
        unlink(name.constData());
    const int fd = open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        failWith(QStringLiteral("Cannot write"), path, errno);
    // The mode given to open applies only to a newly created file; fchmod narrows an existing file
    // to 0600 as well.
    fchmod(fd, 0600);
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            close(fd);
            failWith(QStringLiteral("Cannot write"), path, error);
        }
        done += n;
    }
    // close can report a write error that was deferred, so its result is checked too.
    if (close(fd) != 0)
        failWith(QStringLiteral("Cannot write"), path, errno);
}

// cleanPath drops a trailing slash, so lstat examines the entry itself instead of going through a
// link to a folder.
void MakePrivateFolder(const QString& path) {
    const QByteArray name = QFile::encodeName(QDir::cleanPath(path));
    struct stat st {};
    // When something other than a folder sits at path, a link is removed and replaced by a real
    // folder, while a plain file stops the call.
    if (lstat(name.constData(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        if (!S_ISLNK(st.st_mode))
            throw EInOutError(QStringLiteral("Cannot make the folder \"%1\": a file is in the way").arg(path));
        unlink(name.constData());
    }
    if (!QDir().mkpath(QDir::cleanPath(path)))
        throw EInOutError(QStringLiteral("Cannot make the folder \"%1\"").arg(path));
    // mkpath also succeeds for a folder that already existed, so the entry is checked again: it
    // must be a folder owned by the effective user.
    if (lstat(name.constData(), &st) != 0)
        failWith(QStringLiteral("Cannot make the folder"), path, errno);
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        throw EInOutError(QStringLiteral("The folder \"%1\" belongs to someone else").arg(path));
    // chmod runs only when the permission bits differ, so a folder already at 0700 is left alone.
    if ((st.st_mode & 0777) != 0700 && chmod(name.constData(), 0700) != 0)
        failWith(QStringLiteral("Cannot make the folder private"), path, errno);
}
#else
void WritePrivateFile(const QString& path, const QByteArray& data) {
    SaveFileAtomically(path, data, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Off Unix this only makes sure the folder exists; its access rights are not changed.
void MakePrivateFolder(const QString& path) {
    if (!QDir().mkpath(path))
        throw EInOutError(QStringLiteral("Cannot make the folder \"%1\"").arg(path));
}
#endif

#ifdef Q_OS_UNIX
namespace {
// Reads [from, from + n) of fd into buf; the bytes read (fewer at the file's end), or -1
// with errno set.
qsizetype ReadAt(int fd, char* buf, qsizetype n, off_t from) {
    qsizetype done = 0;
    while (done < n) {
        // pread leaves the shared file offset alone, which lets two threads read different parts
        // of the same descriptor at once.
        const ssize_t got = pread(fd, buf + done, size_t(n - done), from + off_t(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        // 0 means end of file, so the count so far is returned, shorter than n.
        if (got == 0)
            break;
        done += got;
    }
    return done;
}
} // namespace

QByteArray ReadWholeFile(const QString& path) {
    const auto fail = [&](int error) {
        throw EInOutError(QStringLiteral("Cannot read \"%1\": %2").arg(path, QString::fromLocal8Bit(std::strerror(error))));
    };
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail(errno);
    struct stat st {};
    // A folder can be opened read-only, so it is caught here and reported as EISDIR; when fstat
    // itself fails, st stays zeroed and errno gives the reason.
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
        close(fd);
        fail(error);
    }
    // The size is a hint: a file that grows or shrinks meanwhile is read to its end.
    QByteArray data(qsizetype(qMax<off_t>(st.st_size, 0)), Qt::Uninitialized);
    qsizetype done = 0;
    // A large file is read in two halves at once: most of a read's time goes to the
    // kernel faulting in the fresh buffer and copying into it, which a second core halves.
    constexpr qsizetype SplitAbove = 16 * 1024 * 1024;
    // Example: a 40 MiB file gives half = 20 MiB; the other thread reads [20, 40) MiB while this
    // one reads [0, 20) MiB.
    if (data.size() > SplitAbove) {
        const qsizetype half = data.size() / 2;
        qsizetype second = 0;
        int secondError = 0;
        std::thread other([&] {
            second = ReadAt(fd, data.data() + half, data.size() - half, off_t(half));
            // errno is per thread, so each side copies its own value right after its read.
            secondError = errno;
        });
        const qsizetype first = ReadAt(fd, data.data(), half, 0);
        const int firstError = errno;
        other.join();
        if (first < 0 || second < 0) {
            close(fd);
            fail(first < 0 ? firstError : secondError);
        }
        // A file that shrank under us leaves a gap: start again from its beginning.
        done = first == half ? half + second : 0;
    }
    // Reads until a read comes back short, growing a full buffer by half its size (at least 64
    // KiB) so a file that grew since fstat is read to its end. Example: an empty file has size 0,
    // so the buffer grows to 64 KiB, the read returns 0, the loop ends and done is 0.
    for (;;) {
        if (done == data.size())
            data.resize(done + qMax<qsizetype>(done / 2, 64 * 1024));
        const qsizetype n = ReadAt(fd, data.data() + done, data.size() - done, off_t(done));
        if (n < 0) {
            const int error = errno;
            close(fd);
            fail(error);
        }
        done += n;
        if (done < data.size())
            break;
    }
    close(fd);
    // Drops the unused room that the growth step left.
    data.resize(done);
    return data;
}
#else
QByteArray ReadWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot read \"%1\": %2").arg(path, file.errorString()));
    return file.readAll();
}
#endif

namespace {
// Strips control characters, DEL and colons, keeping spaces. Returns "" when what is left is
// blank, "." or "..", and that is how such segments get dropped. Example: "C:" gives "C", and " ..
// " gives "".
QString cleanSegment(const QString& segment) {
    QString out;
    out.reserve(segment.size());
    for (QChar c : segment)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f)
            out += c;
    // "C:" as a first segment is a drive letter; a colon is no part of a portable name.
    out.remove(QLatin1Char(':'));
    const QString trimmed = out.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String(".") || trimmed == QLatin1String(".."))
        return {};
    return out;
}

// Backslashes count as separators too, and the empty pieces from "//" or a leading "/" are
// dropped, so an absolute path becomes relative. Example: ..\C:\x splits into "..", "C:" and "x",
// and leaves "C" and "x".
QStringList cleanSegments(const QString& path) {
    QStringList parts;
    for (const QString& raw : QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'))) {
        const QString seg = cleanSegment(raw);
        if (!seg.isEmpty())
            parts << seg;
    }
    return parts;
}
} // namespace

// Example: "/etc/../passwd" gives "etc/passwd"; ".." is only dropped, never resolved.
QString SafeRelativePath(const QString& path) { return cleanSegments(path).join(QLatin1Char('/')); }

// Example: "a/b/.." gives "b", because ".." is dropped before the last segment is taken.
QString SafeBaseName(const QString& name) {
    const QStringList parts = cleanSegments(name);
    return parts.isEmpty() ? QString() : parts.last();
}

// Only checks and never changes the name; a colon passes here, although cleanSegment would remove
// it.
bool IsPlainFileName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

// Both paths are made absolute against the current folder and cleaned of "." and ".." as text,
// without following links. The added separator keeps out a sibling with a longer name: folder
// "/home/u" and path "/home/user" give false. A root of "/" already ends in a separator and is
// used as is.
bool IsInsideFolder(const QString& folder, const QString& path) {
    const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return target == root || target.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

// The link test comes first, so a link to a folder is removed as a link and its target is never
// entered; a missing path gives false.
bool DeleteTree(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink() || info.isFile())
        return QFile::remove(path);
    if (!info.exists())
        return false;
    return QDir(path).removeRecursively();
}
