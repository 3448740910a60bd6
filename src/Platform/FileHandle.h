#pragma once

// Files held open while they are written, checked and moved into place, so that the bytes checked
// are the bytes that end up under the final name: a file created fresh and exclusively (nothing
// that stood at its name is followed or opened), read by position, moved by the open file itself,
// and an advisory lock that keeps this program's other instances and threads out of one download.
// A descriptor on Linux, a HANDLE on Windows. Qt-free.

#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <utility>

namespace Quenmark::Platform {

#ifdef _WIN32
using NativeFile = void*; // HANDLE
#else
using NativeFile = int;
#endif

// An open file; closed when destroyed. Move-only.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(NativeFile native) noexcept : m_native(native) {}
    ~FileHandle() { Close(); }
    FileHandle(FileHandle&& other) noexcept : m_native(std::exchange(other.m_native, Invalid())) {}
    FileHandle& operator=(FileHandle&& other) noexcept
    {
        if (this != &other) {
            Close();
            m_native = std::exchange(other.m_native, Invalid());
        }
        return *this;
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    bool IsOpen() const;
    NativeFile Native() const { return m_native; }
    void Close() noexcept;

    // The file's size now; nothing when it cannot be measured.
    std::optional<std::uint64_t> Size() const;
    // Fills `out` from `offset` as far as the file goes: the count read (less than out.size() only
    // at the end of the file), or -1 when the read failed. Reads never rely on the file position
    // (on Windows they move it: write first, then read).
    std::int64_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const;
    // All of `data` at the current position; false when the system refused any of it.
    bool WriteAll(std::span<const std::uint8_t> data);
    // Flushes what was written to the system; false on failure.
    bool Flush();

private:
    NativeFile m_native = Invalid();
    static NativeFile Invalid();
};

// FileHandle::ReadAt on a file held by someone else.
std::int64_t ReadAt(NativeFile file, std::uint64_t offset, std::span<std::uint8_t> out);

enum class CreateStatus {
    Created,
    FolderInTheWay, // a folder stands at the name; it is left alone
    Failed,
};

struct CreatedFile {
    CreateStatus Status = CreateStatus::Failed;
    FileHandle File; // open for reading and writing exactly when Status is Created
    std::string Detail;
};

// Creates the file fresh and for this handle alone. Whatever else stands at the name (a file, a
// symbolic link, dangling or not, a FIFO, a socket) is removed first without being followed or
// opened. On Windows no one else may open the file while the handle is held.
CreatedFile CreateExclusive(const std::u16string& path);

enum class OpenStatus {
    Opened,
    Missing,    // nothing at the name
    NotRegular, // a symbolic link, a folder, a FIFO or a device: never read, never run
    Failed,     // the file is there but cannot be opened (Detail says why)
};

struct OpenedFile {
    OpenStatus Status = OpenStatus::Failed;
    FileHandle File; // open for reading exactly when Status is Opened
    std::string Detail;
};

// Opens a regular file for reading. A symbolic link is not followed and a FIFO never blocks.
OpenedFile OpenForReading(const std::u16string& path);

// Opens an existing file to go on writing at its end, held as a created file is (on Windows no one
// else may open it). Every write appends (O_APPEND, append-only access), so reads by position on
// another thread never move where the next write lands. Only a plain file of our own is taken: a symbolic link is not followed, a
// FIFO or device never blocks, and a file of another user or with a second name (a hard link to
// some other file) is NotRegular, so the caller starts afresh instead of writing into it.
OpenedFile OpenForAppending(const std::u16string& path);

// Whether a folder stands at the name (a symbolic link to one does not count).
bool IsFolder(const std::u16string& path);

enum class MoveStatus {
    Moved,
    TargetIsFolder, // a folder stands at the final name
    Replaced,       // the name `from` no longer held `file`: what was moved was removed again
    Failed,
};

struct MoveResult {
    MoveStatus Status = MoveStatus::Failed;
    std::string Detail;
};

// Gives `file`, which was created at `from`, the name `to`, replacing what stands there without
// following it. On Windows the open file itself is renamed. On Linux the name is renamed, then the
// final name is checked to hold `file`; when it does not, it is removed and the result says so.
MoveResult MoveOver(const FileHandle& file, const std::u16string& from, const std::u16string& to);

enum class LockStatus {
    Locked,
    Stopped, // the stop token fired while waiting
    Failed,
};

// An exclusive advisory lock on a lock file: flock on Linux, LockFileEx on Windows. Each lock is
// held by its own open file, so two threads of one process exclude each other as two processes
// do. The lock file stays in place (removing it would let a later locker hold a different file).
class FileLock {
public:
    FileLock() = default;
    FileLock(FileLock&&) noexcept = default;
    FileLock& operator=(FileLock&& other) noexcept
    {
        Release();
        m_file = std::move(other.m_file);
        return *this;
    }
    ~FileLock() { Release(); }

    // Waits until the lock is had or `stop` fires. A regular file at the name is used as it is;
    // anything else there (a symbolic link, a FIFO) is removed first, never followed.
    static LockStatus Acquire(const std::u16string& path, std::stop_token stop, FileLock& lock, std::string& detail);

    void Release() noexcept;

private:
    FileHandle m_file;
};

} // namespace Quenmark::Platform
