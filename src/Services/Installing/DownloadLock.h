#pragma once

#include "Platform/FileHandle.h"

#include <QString>

#include <stop_token>

namespace Quenmark {

// Keeps every other install of the same installer file out, in this process and in any other
// instance of the program: an exclusive lock on ".<final name>.lock" beside the file. A second
// install waits for the lock (its caller's stop token ends the wait) and then finds the first
// one's verified file. Taken again on a thread that already holds it, it is the same lock, so the
// service's steps can each take it whether or not their caller already has.
class DownloadLock {
public:
    // Waits for the lock on `targetPath`'s download. Throws OperationCanceled when `stop` fires
    // while waiting, and std::runtime_error when the lock file cannot be made.
    DownloadLock(const QString& targetPath, std::stop_token stop);
    ~DownloadLock();
    DownloadLock(const DownloadLock&) = delete;
    DownloadLock& operator=(const DownloadLock&) = delete;

    // Ends the lock now; later calls do nothing.
    void Release();

private:
    QString m_path;
    Platform::FileLock m_lock;
    bool m_owner = false; // false: an enclosing lock of this thread covers this one
};

} // namespace Quenmark
