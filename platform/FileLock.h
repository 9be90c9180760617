#pragma once
// TFileLock: holds "<path>.lock" for the life of the object, so that a load, change and
// save of path by this process and another one (a second copy of the program, a tool
// using the same lock) never interleave and lose each other's changes. A lock left by a
// process that died is taken over.
#include <QLockFile>
#include <QString>

class TFileLock {
public:
    // Throws EInOutError when the lock cannot be had within timeoutMs.
    explicit TFileLock(const QString& path, int timeoutMs = 10000);
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

private:
    QLockFile lock;
};
