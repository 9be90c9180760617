#include "platform/FileLock.h"

#include "platform/Errors.h"

#include <QDir>
#include <QFileInfo>

TFileLock::TFileLock(const QString& path, int timeoutMs) : lock(path + QStringLiteral(".lock")) {
    // A change takes milliseconds; a lock this old belongs to a process that hangs.
    lock.setStaleLockTime(30000);
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (lock.tryLock(timeoutMs))
        return;
    const QString reason = lock.error() == QLockFile::LockFailedError
                               ? QStringLiteral("another program is changing it")
                               : QStringLiteral("its lock file cannot be created");
    throw EInOutError(QStringLiteral("Cannot change \"%1\": %2").arg(path, reason));
}
