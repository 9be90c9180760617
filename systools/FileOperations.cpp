/*
 * Implements the file manager's operations on POSIX calls, checking each request first and
 * throwing EInOutError through Fail with the system's reason. Entries are examined with lstat, so
 * links are handled as themselves. Transfer runs CheckTransfer, tries a no-replace rename for a
 * move, and otherwise copies through CopyAll. CopyAll sizes the tree, copies it entry by entry
 * with one shared Counter for cancel and progress, removes the partial result on any failure, and
 * only then sets folder permissions. TTransferJob runs Transfer on a std::thread and posts
 * Finished back to its own thread.
 */
#include "systools/FileOperations.h"

#include "platform/Errors.h"
#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileOps {
namespace {

[[noreturn]] void Fail(const QString& message) { throw EInOutError(message); }

// Reads errno, so it must be called before any other call can change it.
QString Reason() { return QString::fromLocal8Bit(std::strerror(errno)); }

// The path in the local file-name encoding, as the system calls take it.
QByteArray Native(const QString& path) { return QFile::encodeName(path); }

// lstat: the entry itself, a link not followed.
bool Lstat(const QString& path, struct stat& st) { return ::lstat(Native(path).constData(), &st) == 0; }

bool EntryExists(const QString& path) {
    struct stat st;
    return Lstat(path, st);
}

// The path with its links resolved as far as it exists: the existing part is made
// canonical and the rest appended, so a target that does not exist yet compares too.
QString Canonical(const QString& path) {
    QString existing = QDir::cleanPath(path);
    QStringList rest;
    // Walks up until a prefix exists: for /a/b/new/x with /a/b a link to /r/b, rest collects x
    // then new, and the result is /r/b/new/x.
    while (!existing.isEmpty()) {
        const QString c = QFileInfo(existing).canonicalFilePath();
        if (!c.isEmpty()) {
            QString out = c;
            for (auto it = rest.crbegin(); it != rest.crend(); ++it)
                out = QDir(out).filePath(*it);
            return QDir::cleanPath(out);
        }
        const int slash = existing.lastIndexOf(u'/');
        // A relative path with no existing prefix has no slash left; it is returned cleaned, as
        // given.
        if (slash < 0)
            break;
        rest << existing.mid(slash + 1);
        existing = slash == 0 ? QStringLiteral("/") : existing.left(slash);
    }
    return QDir::cleanPath(path);
}

// Progress shared by every file of one transfer, reported in steps so the receiver is not
// flooded: at each whole percent and at the end.
struct Counter {
    const std::atomic_bool* cancel;
    // Held by reference, so the Counter must not outlive the progress function it was built from.
    const Progress& progress;
    qint64 total = 0;
    qint64 done = 0;
    int lastPercent = -1;
    QList<QPair<QString, mode_t>> folderModes; // applied once the copy is whole

    void Check() const {
        if (cancel && cancel->load())
            Fail(QStringLiteral("Cancelled."));
    }
    void Add(qint64 bytes) {
        done += bytes;
        // Whole percent by integer division: 1 byte of 200 gives 0 and 3 of 200 give 1; an empty
        // transfer counts as 100.
        const int percent = total > 0 ? int(done * 100 / total) : 100;
        if (progress && percent != lastPercent) {
            lastPercent = percent;
            progress(done, total);
        }
    }
};

// Bytes of the regular files below path, links not followed.
qint64 TreeSize(const QString& path, const Counter& counter) {
    // Runs before the copy starts, so a cancel while sizing throws with nothing yet written.
    counter.Check();
    struct stat st;
    if (!Lstat(path, st))
        return 0;
    if (S_ISREG(st.st_mode))
        return st.st_size;
    if (!S_ISDIR(st.st_mode))
        return 0;
    qint64 sum = 0;
    // Hidden and system entries are counted, so the total matches what CopyEntry copies.
    const QStringList names = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names)
        sum += TreeSize(QDir(path).filePath(name), counter);
    return sum;
}

void CopyLink(const QString& source, const QString& target) {
    // readlink does not terminate the text, so the buffer starts zeroed and is cut to n; an n
    // equal to the buffer size may mean a cut-off text and is refused.
    QByteArray link(4096, '\0');
    const ssize_t n = ::readlink(Native(source).constData(), link.data(), size_t(link.size()));
    if (n < 0 || n >= link.size())
        Fail(QStringLiteral("Could not read the link \"%1\": %2").arg(source, Reason()));
    link.truncate(int(n));
    // The link text is copied as is, so a relative link stays relative to its new place.
    if (::symlink(link.constData(), Native(target).constData()) != 0)
        Fail(QStringLiteral("Could not create the link \"%1\": %2").arg(target, Reason()));
}

void CopyRegularFile(const QString& source, const QString& target, Counter& counter) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("Could not read \"%1\": %2").arg(source, in.errorString()));
    QFile out(target);
    // NewOnly: an entry that appeared meanwhile is never overwritten.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        Fail(QStringLiteral("Could not create \"%1\": %2").arg(target, out.errorString()));
    // Copies in 1 MiB pieces, with a cancel check and a progress step for each piece.
    constexpr qint64 chunk = 1 << 20;
    QByteArray buffer;
    while (true) {
        counter.Check();
        buffer = in.read(chunk);
        // An empty read is either the end of the file or an error; the error state tells which.
        if (buffer.isEmpty()) {
            if (in.error() != QFileDevice::NoError)
                Fail(QStringLiteral("Could not read \"%1\": %2").arg(source, in.errorString()));
            break;
        }
        if (out.write(buffer) != buffer.size())
            Fail(QStringLiteral("Could not write \"%1\": %2").arg(target, out.errorString()));
        counter.Add(buffer.size());
    }
    if (!out.flush())
        Fail(QStringLiteral("Could not write \"%1\": %2").arg(target, out.errorString()));
    // Mode and modification time are set after the content, so the last write does not change the
    // time.
    out.setPermissions(in.permissions());
    out.setFileTime(in.fileTime(QFileDevice::FileModificationTime), QFileDevice::FileModificationTime);
}

void CopyEntry(const QString& source, const QString& target, Counter& counter) {
    counter.Check();
    struct stat st;
    if (!Lstat(source, st))
        Fail(QStringLiteral("Could not read \"%1\": %2").arg(source, Reason()));
    if (S_ISLNK(st.st_mode))
        return CopyLink(source, target);
    if (S_ISREG(st.st_mode))
        return CopyRegularFile(source, target, counter);
    if (!S_ISDIR(st.st_mode))
        Fail(QStringLiteral("\"%1\" is not a file, folder or link and cannot be copied.").arg(source));
    // Created 0700 so the copy can write into it even when the source folder is read-only; CopyAll
    // applies the real mode later.
    if (::mkdir(Native(target).constData(), 0700) != 0)
        Fail(QStringLiteral("Could not create the folder \"%1\": %2").arg(target, Reason()));
    const QStringList names =
        QDir(source).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names)
        CopyEntry(QDir(source).filePath(name), QDir(target).filePath(name), counter);
    // Appended after its contents, so inner folders come before the folders holding them; 07777
    // keeps the permission, set-id and sticky bits only.
    counter.folderModes.append({target, st.st_mode & 07777});
}

// Removes what a failed copy had written; the copy's own error is what gets reported.
void RemovePartial(const QString& target) {
    struct stat st;
    if (!Lstat(target, st))
        return;
    if (S_ISDIR(st.st_mode)) {
        ::DeleteTree(target);
    } else {
        QFile::remove(target);
    }
}

void CopyAll(const QString& source, const QString& target, const std::atomic_bool* cancel, const Progress& progress) {
    // total is 0 only while TreeSize runs; it is set before the first Add.
    Counter counter{cancel, progress, 0, 0, -1, {}};
    counter.total = TreeSize(source, counter);
    try {
        CopyEntry(source, target, counter);
    } catch (...) {
        // Any failure, a cancel included, removes the target before the exception goes on to the
        // caller.
        RemovePartial(target);
        throw;
    }
    // Inner folders first, so a read-only folder is finished before it is closed.
    for (const auto& [folder, mode] : std::as_const(counter.folderModes))
        ::chmod(Native(folder).constData(), mode);
    // Sends a last report when the last step fell short of 100: an empty file, whose total of 0
    // never reached Add, is reported as (0, 0).
    if (progress && counter.lastPercent != 100)
        progress(counter.total, counter.total);
}

} // namespace

QString Resolve(const QString& folder, const QString& typed) {
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return {};
    // Only "~" and "~/..." are expanded: "~/docs" becomes the home folder plus "/docs", and
    // "~other" is taken as a relative name.
    if (t == QLatin1String("~") || t.startsWith(QLatin1String("~/")))
        return QDir::cleanPath(QDir::homePath() + t.mid(1));
    // absoluteFilePath keeps an absolute t and joins a relative one to folder; cleanPath folds
    // "..", so folder /a with "../b" gives /b.
    return QDir::cleanPath(QDir(folder).absoluteFilePath(t));
}

bool IsProtected(const QString& path) {
    const QString clean = QDir::cleanPath(path);
    // A plain comparison first, before any link is resolved.
    if (clean == QLatin1String("/") || clean == QDir::cleanPath(QDir::homePath()))
        return true;
    struct stat st;
    if (Lstat(clean, st) && S_ISLNK(st.st_mode)) // a link goes alone, its target stays
        return false;
    // Then the resolved path, so a path that resolves to / or to the home folder counts too.
    const QString c = Canonical(path);
    if (c == QLatin1String("/") || c == Canonical(QDir::homePath()))
        return true;
    const QStorageInfo storage(c);
    // A mount point is a path that is the root of its own file system.
    return storage.isValid() && QDir::cleanPath(storage.rootPath()) == c;
}

bool IsSameOrInside(const QString& folder, const QString& path) {
    const QString f = Canonical(folder);
    const QString p = Canonical(path);
    // The added slash keeps /a/bc from counting as inside /a/b; the root already ends in one.
    return p == f || p.startsWith(f == QLatin1String("/") ? f : f + u'/');
}

QString SurvivingFolder(const QString& working, const QString& gone) {
    // Returns "" when working is neither gone nor below it.
    if (!IsSameOrInside(gone, working))
        return {};
    // Canonical resolves what is left of gone, so this also works after gone was deleted; the walk
    // up stops at the first existing folder, or at /.
    QString parent = QFileInfo(Canonical(gone)).path();
    while (!QFileInfo(parent).isDir() && parent != QLatin1String("/"))
        parent = QFileInfo(parent).path();
    return parent;
}

QString RenamedPath(const QString& path, const QString& from, const QString& to) {
    const QString p = QDir::cleanPath(path);
    const QString f = QDir::cleanPath(from);
    if (p == f)
        return QDir::cleanPath(to);
    if (!p.startsWith(f + u'/'))
        return {};
    // Renaming /x/a to /x/b turns /x/a/c into /x/b/c, while /x/ab gives "".
    return QDir::cleanPath(to) + p.mid(f.size());
}

void MakeDir(const QString& path) {
    if (path.isEmpty())
        Fail(QStringLiteral("No folder name was given."));
    if (EntryExists(path))
        Fail(QStringLiteral("\"%1\" already exists.").arg(path));
    // The process umask narrows 0777.
    if (::mkdir(Native(path).constData(), 0777) != 0)
        Fail(QStringLiteral("Could not create the folder \"%1\": %2").arg(path, Reason()));
}

void Rename(const QString& path, const QString& newName) {
    if (!IsPlainFileName(newName))
        Fail(QStringLiteral("\"%1\" is not a valid name.").arg(newName));
    if (!EntryExists(path))
        Fail(QStringLiteral("\"%1\" does not exist.").arg(path));
    // The new name stays in the same folder as path.
    const QString target = QDir(QFileInfo(path).path()).filePath(newName);
    if (IsProtected(path))
        Fail(QStringLiteral("\"%1\" is a root, a mount point or the home folder and cannot be renamed.").arg(path));
    // RENAME_NOREPLACE makes the kernel refuse an existing target in the same step as the rename.
    if (::renameat2(AT_FDCWD, Native(path).constData(), AT_FDCWD, Native(target).constData(), RENAME_NOREPLACE) == 0)
        return;
    if (errno == EEXIST)
        Fail(QStringLiteral("\"%1\" already exists.").arg(target));
    // EINVAL or ENOSYS means the file system or kernel lacks the flag; every other error is final.
    if (errno != EINVAL && errno != ENOSYS)
        Fail(QStringLiteral("Could not rename \"%1\": %2").arg(path, Reason()));
    // A file system without the no-replace flag: check, then rename.
    if (EntryExists(target))
        Fail(QStringLiteral("\"%1\" already exists.").arg(target));
    if (::rename(Native(path).constData(), Native(target).constData()) != 0)
        Fail(QStringLiteral("Could not rename \"%1\": %2").arg(path, Reason()));
}

void DeleteFile(const QString& path) {
    struct stat st;
    // lstat, so a link is unlinked itself and its target stays.
    if (!Lstat(path, st))
        Fail(QStringLiteral("\"%1\" does not exist.").arg(path));
    if (S_ISDIR(st.st_mode))
        Fail(QStringLiteral("\"%1\" is a folder.").arg(path));
    if (::unlink(Native(path).constData()) != 0)
        Fail(QStringLiteral("Could not delete \"%1\": %2").arg(path, Reason()));
}

void CheckFolderDeletion(const QString& path) {
    struct stat st;
    if (!Lstat(path, st))
        Fail(QStringLiteral("\"%1\" does not exist.").arg(path));
    if (S_ISLNK(st.st_mode)) // only the link goes
        return;
    if (!S_ISDIR(st.st_mode))
        Fail(QStringLiteral("\"%1\" is not a folder.").arg(path));
    if (IsProtected(path))
        Fail(QStringLiteral("\"%1\" is a root, a mount point or the home folder and cannot be deleted.").arg(path));
}

void DeleteFolder(const QString& path) {
    CheckFolderDeletion(path);
    // ::DeleteTree reports a failure by returning false.
    if (!::DeleteTree(path))
        Fail(QStringLiteral("Could not delete everything in \"%1\".").arg(path));
}

QString TransferTarget(const QString& source, const QString& destination) {
    const QString dest = QDir::cleanPath(destination);
    // isDir follows links, so a link to a folder also receives the source: /a/f.txt to /b gives
    // /b/f.txt, and to /b/g.txt gives /b/g.txt.
    if (QFileInfo(dest).isDir())
        return QDir(dest).filePath(QFileInfo(QDir::cleanPath(source)).fileName());
    return dest;
}

void CheckTransfer(Kind kind, const QString& source, const QString& target) {
    if (source.isEmpty() || target.isEmpty())
        Fail(QStringLiteral("No destination was given."));
    struct stat st;
    if (!Lstat(source, st))
        Fail(QStringLiteral("\"%1\" does not exist.").arg(source));
    // Only folders are checked for protection, and only for a move; a copy leaves the source in
    // place.
    if (kind == Kind::Move && S_ISDIR(st.st_mode) && IsProtected(source))
        Fail(QStringLiteral("\"%1\" is a root, a mount point or the home folder and cannot be moved.").arg(source));
    if (EntryExists(target))
        Fail(QStringLiteral("\"%1\" already exists.").arg(target));
    // cleanPath first, so a trailing slash does not make the target itself the parent.
    const QString parent = QFileInfo(QDir::cleanPath(target)).path();
    if (!QFileInfo(parent).isDir())
        Fail(QStringLiteral("The folder \"%1\" does not exist.").arg(parent));
    // Compared with links resolved, so a target reached through a link into the source is caught
    // too.
    if (S_ISDIR(st.st_mode) && IsSameOrInside(source, target))
        Fail(QStringLiteral("\"%1\" cannot be copied or moved into itself.").arg(source));
}

void Transfer(Kind kind, const QString& source, const QString& target, const std::atomic_bool* cancel,
              const Progress& progress) {
    CheckTransfer(kind, source, target);
    if (kind == Kind::Move) {
        if (::renameat2(AT_FDCWD, Native(source).constData(), AT_FDCWD, Native(target).constData(), RENAME_NOREPLACE) ==
            0) {
            // A rename is reported as a single step, one of one.
            if (progress)
                progress(1, 1);
            return;
        }
        if (errno == EEXIST)
            Fail(QStringLiteral("\"%1\" already exists.").arg(target));
        // EXDEV means source and target are on different file systems, the only case that falls
        // back to copying.
        if (errno != EXDEV)
            Fail(QStringLiteral("Could not move \"%1\": %2").arg(source, Reason()));
    }
    CopyAll(source, target, cancel, progress);
    if (kind == Kind::Copy)
        return;
    // Across file systems: the copy is whole, now the source goes.
    struct stat st;
    // The source is removed only after CopyAll returned without throwing; a failure here leaves
    // both the copy and the source.
    const bool removed = Lstat(source, st) && (S_ISDIR(st.st_mode) ? ::DeleteTree(source)
                                                                    : ::unlink(Native(source).constData()) == 0);
    if (!removed)
        Fail(QStringLiteral("\"%1\" was copied to \"%2\" but could not be removed.").arg(source, target));
}

QDateTime LastModified(const QString& path) {
    const QFileInfo info(path);
    // exists and lastModified follow links, so a dangling link gives an invalid time.
    return info.exists() ? info.lastModified() : QDateTime();
}

QDateTime LastAccess(const QString& path) {
    const QFileInfo info(path);
    return info.exists() ? info.lastRead() : QDateTime();
}

} // namespace FileOps

TTransferJob::TTransferJob(FileOps::Kind kind, QString source, QString target, QObject* parent)
    : QObject(parent), JobKind(kind), Source(std::move(source)), Target(std::move(target)) {}

TTransferJob::~TTransferJob() {
    // Cancels first, so Wait does not block for the whole transfer; the worker then removes its
    // partial copy.
    cancelled = true;
    Wait();
}

void TTransferJob::Start() {
    // A job runs once: while the thread object is joinable, a second Start does nothing.
    if (worker.joinable())
        return;
    worker = std::thread([this] {
        QString error;
        try {
            FileOps::Transfer(JobKind, Source, Target, &cancelled,
                              [this](qint64 d, qint64 t) { emit Progress(d, t); });
        } catch (const Exception& e) {
            error = e.Message;
        } catch (const std::exception& e) {
            error = QString::fromLocal8Bit(e.what());
        }
        // Set before Finished is posted, so IsRunning turns false first.
        done = true;
        // Delivered on the job's thread; dropped when the job is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, error] {
                // Posting is the worker's last act, so joining here only waits for the thread to
                // end, and Finished always follows it.
                Wait();
                emit Finished(error);
            },
            Qt::QueuedConnection);
    });
}

void TTransferJob::Wait() {
    // Joining from the worker itself would deadlock, so a call on that thread does nothing.
    if (worker.joinable() && worker.get_id() != std::this_thread::get_id())
        worker.join();
}
