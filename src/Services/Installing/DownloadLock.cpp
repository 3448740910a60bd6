#include "Services/Installing/DownloadLock.h"

#include "Services/Common/OperationCanceled.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace Quenmark {

namespace {

// The lock files this thread holds. A lock belongs to its open file, so a second lock of the
// same file on the same thread would wait for itself.
std::vector<QString>& HeldHere()
{
    thread_local std::vector<QString> held;
    return held;
}

} // namespace

DownloadLock::DownloadLock(const QString& targetPath, std::stop_token stop)
{
    // Hidden beside the file: the downloads folder lists installers, and the lock file stays.
    const qsizetype slash = std::max(targetPath.lastIndexOf(u'/'), targetPath.lastIndexOf(u'\\'));
    m_path = targetPath.left(slash + 1) + u'.' + targetPath.mid(slash + 1) + QStringLiteral(".lock");
    std::vector<QString>& held = HeldHere();
    if (std::find(held.begin(), held.end(), m_path) != held.end())
        return;
    std::string detail;
    switch (Platform::FileLock::Acquire(m_path.toStdU16String(), stop, m_lock, detail)) {
    case Platform::LockStatus::Locked:
        break;
    case Platform::LockStatus::Stopped:
        throw OperationCanceled();
    case Platform::LockStatus::Failed:
        throw std::runtime_error("Could not lock " + m_path.toStdString() + ": " + detail);
    }
    held.push_back(m_path);
    m_owner = true;
}

DownloadLock::~DownloadLock()
{
    Release();
}

void DownloadLock::Release()
{
    if (!m_owner)
        return;
    m_owner = false;
    std::vector<QString>& held = HeldHere();
    if (const auto it = std::find(held.begin(), held.end(), m_path); it != held.end())
        held.erase(it);
    m_lock.Release();
}

} // namespace Quenmark
