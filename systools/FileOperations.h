#pragma once
// The file manager's file operations, free of widgets. Every operation takes absolute
// paths (Resolve turns what the user typed into one, relative to the folder shown), never
// overwrites an existing entry, and reports a failure as EInOutError with the reason.
// Copying and moving of whole trees run through Transfer, which a TTransferJob runs on a
// worker thread with progress and cancel.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <thread>

namespace FileOps {

// What the user typed, as an absolute clean path: an absolute text stays, a relative one
// is taken inside folder. "" stays "".
QString Resolve(const QString& folder, const QString& typed);

// True for paths no command may delete or move away: a file-system root, a mount point,
// the home folder.
bool IsProtected(const QString& path);

// True when path is folder or lies below it (paths compared after resolving links).
bool IsSameOrInside(const QString& folder, const QString& path);

// Where a working folder goes when gone is deleted or moved away: the nearest parent of
// gone when working is gone or lies below it, otherwise "" (working stays).
QString SurvivingFolder(const QString& working, const QString& gone);

// The same path after the folder from was renamed to to ("" when path is not inside from).
QString RenamedPath(const QString& path, const QString& from, const QString& to);

void MakeDir(const QString& path);
// Renames an entry in place; newName is a plain name, and an existing entry of that name
// is never replaced.
void Rename(const QString& path, const QString& newName);
// Deletes one file or link; a folder is refused.
void DeleteFile(const QString& path);
// Deletes a folder with everything in it; links inside are removed, never followed.
// Protected folders are refused.
void DeleteFolder(const QString& path);
// Throws the reason DeleteFolder would refuse path, without deleting anything.
void CheckFolderDeletion(const QString& path);

// The target of copying or moving source to the typed destination, by the shell's rule:
// an existing folder receives the source inside it under its own name; anything else is
// the new name of the copy.
QString TransferTarget(const QString& source, const QString& destination);

enum class Kind { Copy, Move };
// Called with the bytes done and the bytes in all; returns normally.
using Progress = std::function<void(qint64 done, qint64 total)>;

// Checks that source can go to target (the exact new path): the source exists, the target
// does not, its parent folder does, a folder never goes into itself, and a move never
// takes a protected folder. Throws on the first reason against.
void CheckTransfer(Kind kind, const QString& source, const QString& target);

// Copies or moves a file, link or folder tree to target (the exact new path). Links are
// copied as links. A move within one file system is a rename; across file systems it is a
// copy followed by deleting the source, and the source stays whenever the copy fails.
// A failed or cancelled copy removes what it had written. cancel, when set, stops the
// work at the next step with the message "Cancelled.".
void Transfer(Kind kind, const QString& source, const QString& target,
              const std::atomic_bool* cancel = nullptr, const Progress& progress = {});

// Times of a file; invalid when the entry cannot be found.
QDateTime LastModified(const QString& path);
QDateTime LastAccess(const QString& path);

} // namespace FileOps

// One copy or move on a worker thread. Progress and Finished arrive on the thread that
// owns the job; Finished comes exactly once, after the worker has ended. Deleting the
// job cancels the work and waits for the worker, which removes a partial copy.
class TTransferJob : public QObject {
    Q_OBJECT
public:
    TTransferJob(FileOps::Kind kind, QString source, QString target, QObject* parent = nullptr);
    ~TTransferJob() override;

    void Start();
    void Cancel() { cancelled = true; }
    bool IsRunning() const { return worker.joinable() && !done; }
    // Blocks until the worker has ended (program exit and tests).
    void Wait();

    const FileOps::Kind JobKind;
    const QString Source, Target;

signals:
    // Also emitted on the worker thread for direct connections; queued ones run later.
    void Progress(qint64 done, qint64 total);
    // error is "" on success.
    void Finished(const QString& error);

private:
    std::thread worker;
    std::atomic_bool cancelled{false};
    std::atomic_bool done{false};
};
