// Descriptors: O_EXCL|O_NOFOLLOW creation, O_NONBLOCK|O_NOFOLLOW opening for reading, pread, and
// flock on a lock file (flock belongs to the open file, so threads exclude each other too).

#include "Platform/FileHandle.h"

#include "Platform/Utf16.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

namespace Quenmark::Platform {

namespace {

// A name that keeps changing under us is given up on after this many removals.
constexpr int MaxRemovals = 8;

std::string ErrorText(int error)
{
    return std::strerror(error);
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

NativeFile FileHandle::Invalid()
{
    return -1;
}

bool FileHandle::IsOpen() const
{
    return m_native >= 0;
}

void FileHandle::Close() noexcept
{
    if (m_native >= 0)
        ::close(std::exchange(m_native, Invalid()));
}

std::optional<std::uint64_t> FileHandle::Size() const
{
    struct stat info {};
    if (::fstat(m_native, &info) != 0)
        return std::nullopt;
    return std::uint64_t(info.st_size);
}

std::int64_t FileHandle::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const
{
    return Platform::ReadAt(m_native, offset, out);
}

bool FileHandle::WriteAll(std::span<const std::uint8_t> data)
{
    while (!data.empty()) {
        const ssize_t written = ::write(m_native, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data = data.subspan(std::size_t(written));
    }
    return true;
}

bool FileHandle::Flush()
{
    return IsOpen(); // write() keeps no buffer of ours
}

std::int64_t ReadAt(NativeFile file, std::uint64_t offset, std::span<std::uint8_t> out)
{
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t read = ::pread(file, out.data() + done, out.size() - done, off_t(offset + done));
        if (read < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (read == 0)
            break;
        done += std::size_t(read);
    }
    return std::int64_t(done);
}

CreatedFile CreateExclusive(const std::u16string& path)
{
    const std::string name = ToUtf8(path);
    CreatedFile result;
    for (int removals = 0; removals <= MaxRemovals;) {
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            result.Status = CreateStatus::Created;
            result.File = FileHandle(fd);
            return result;
        }
        if (errno == EINTR)
            continue;
        if (errno != EEXIST) {
            result.Detail = ErrorText(errno);
            return result;
        }
        // Something stands at the name: the name is removed, whatever it pointed to is not touched.
        ++removals;
        if (::unlink(name.c_str()) == 0 || errno == ENOENT)
            continue;
        const int error = errno;
        struct stat info {};
        if (::lstat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            result.Status = CreateStatus::FolderInTheWay;
            result.Detail = ErrorText(EISDIR);
        } else {
            result.Detail = ErrorText(error);
        }
        return result;
    }
    result.Detail = "the name keeps being taken";
    return result;
}

namespace {

// Opens a name without following a symbolic link or blocking on a FIFO (a FIFO would otherwise
// wait for a writer), and keeps the descriptor only when fstat shows a file `accept` takes.
template <typename Accept>
OpenedFile OpenPlain(const std::u16string& path, int flags, Accept accept)
{
    OpenedFile result;
    int fd;
    do
        fd = ::open(ToUtf8(path).c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == ENOENT)
            result.Status = OpenStatus::Missing;
        else if (errno == ELOOP || errno == ENXIO || errno == EISDIR)
            result.Status = OpenStatus::NotRegular; // a symbolic link; a socket; a folder opened to write
        result.Detail = ErrorText(errno);
        return result;
    }
    FileHandle file(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        result.Detail = ErrorText(errno);
        return result;
    }
    if (!S_ISREG(info.st_mode) || !accept(info)) {
        result.Status = OpenStatus::NotRegular;
        return result;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    result.Status = OpenStatus::Opened;
    result.File = std::move(file);
    return result;
}

} // namespace

OpenedFile OpenForReading(const std::u16string& path)
{
    return OpenPlain(path, O_RDONLY, [](const struct stat&) { return true; });
}

OpenedFile OpenForAppending(const std::u16string& path)
{
    // Only a file of our own with no second name.
    return OpenPlain(path, O_RDWR | O_APPEND,
                     [](const struct stat& info) { return info.st_uid == ::geteuid() && info.st_nlink == 1; });
}

bool IsFolder(const std::u16string& path)
{
    struct stat info {};
    return ::lstat(ToUtf8(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

MoveResult MoveOver(const FileHandle& file, const std::u16string& from, const std::u16string& to)
{
    MoveResult result;
    const std::string source = ToUtf8(from);
    const std::string target = ToUtf8(to);
    struct stat mine {};
    if (::fstat(file.Native(), &mine) != 0) {
        result.Detail = ErrorText(errno);
        return result;
    }
    // Only our own file may take the final name: a name swapped since it was created is refused
    // before the final file is touched.
    struct stat there {};
    if (::lstat(source.c_str(), &there) != 0 || !SameFile(mine, there)) {
        result.Status = MoveStatus::Replaced;
        result.Detail = "the temporary file was replaced";
        return result;
    }
    if (::rename(source.c_str(), target.c_str()) != 0) {
        const int error = errno;
        result.Status = error == EISDIR || IsFolder(to) ? MoveStatus::TargetIsFolder : MoveStatus::Failed;
        result.Detail = ErrorText(error);
        return result;
    }
    // The rename moves a name, not a file: a swap in the instant between the check and the rename
    // would have moved someone else's file, which then must not stay under the final name.
    if (::lstat(target.c_str(), &there) != 0 || !S_ISREG(there.st_mode) || !SameFile(mine, there)) {
        ::unlink(target.c_str());
        result.Status = MoveStatus::Replaced;
        result.Detail = "the temporary file was replaced";
        return result;
    }
    result.Status = MoveStatus::Moved;
    return result;
}

LockStatus FileLock::Acquire(const std::u16string& path, std::stop_token stop, FileLock& lock, std::string& detail)
{
    lock.Release();
    const std::string name = ToUtf8(path);
    FileHandle file;
    for (int removals = 0; !file.IsOpen();) {
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        const int openError = errno;
        if (fd < 0 && openError == EINTR)
            continue;
        bool removable = fd < 0 && openError == ELOOP; // a symbolic link
        if (fd >= 0) {
            struct stat info {};
            if (::fstat(fd, &info) != 0) {
                detail = ErrorText(errno);
                ::close(fd);
                return LockStatus::Failed;
            }
            if (S_ISREG(info.st_mode))
                file = FileHandle(fd);
            else
                removable = !S_ISDIR(info.st_mode); // a FIFO or a socket
            if (!file.IsOpen())
                ::close(fd);
        }
        if (file.IsOpen())
            break;
        if (!removable || ++removals > MaxRemovals) {
            detail = fd < 0 ? ErrorText(openError) : "the lock file is not a file";
            return LockStatus::Failed;
        }
        ::unlink(name.c_str());
    }
    for (;;) {
        if (::flock(file.Native(), LOCK_EX | LOCK_NB) == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK) {
            detail = ErrorText(errno);
            return LockStatus::Failed;
        }
        if (stop.stop_requested())
            return LockStatus::Stopped;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    lock.m_file = std::move(file);
    return LockStatus::Locked;
}

void FileLock::Release() noexcept
{
    m_file.Close(); // the lock belongs to the open file and ends with it
}

} // namespace Quenmark::Platform
