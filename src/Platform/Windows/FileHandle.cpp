// HANDLEs: CREATE_NEW without sharing, reparse points opened as themselves (never followed),
// positional ReadFile, the rename of the open file itself, and LockFileEx on a lock file.

#include "Platform/FileHandle.h"

#include "Platform/Windows/SystemMessage.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

namespace Quenmark::Platform {

namespace {

// How many times a name in the way may be removed before CreateExclusive or FileLock::Acquire
// gives up, so a name that keeps reappearing cannot loop forever.
constexpr int MaxRemovals = 8;

const wchar_t* Wide(const std::u16string& path)
{
    return reinterpret_cast<const wchar_t*>(path.c_str());
}

// True only for a real folder: a link to a folder, or attributes that could not be read, give
// false.
bool IsDirectory(DWORD attributes)
{
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Removes a file or a link (to a file or a folder) by its name, never what a link points to.
bool RemoveName(const std::u16string& path)
{
    const DWORD attributes = GetFileAttributesW(Wide(path));
    // A name already gone counts as removed; any other failure to read attributes, a missing path
    // included, does not.
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    // A real folder is never removed: only a reparse point on a folder is.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && RemoveDirectoryW(Wide(path));
    return DeleteFileW(Wide(path));
}

// A plain file on a disk, not a link, a folder, a pipe or a device; `info` is filled on the way.
bool IsPlainFile(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info)
{
    // The attributes come from the open handle, so they describe what was opened, which the open
    // flags used here make the link itself rather than its target.
    return GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
           !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

bool IsPlainFile(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info{};
    return IsPlainFile(handle, info);
}

} // namespace

NativeFile FileHandle::Invalid()
{
    return INVALID_HANDLE_VALUE;
}

bool FileHandle::IsOpen() const
{
    // Some Windows calls give null and others INVALID_HANDLE_VALUE for no handle, so both count as
    // closed.
    return m_native != INVALID_HANDLE_VALUE && m_native != nullptr;
}

void FileHandle::Close() noexcept
{
    // exchange leaves the member invalid before CloseHandle, so a second Close does nothing.
    if (IsOpen())
        CloseHandle(std::exchange(m_native, Invalid()));
}

std::optional<std::uint64_t> FileHandle::Size() const
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(m_native, &size))
        return std::nullopt;
    return std::uint64_t(size.QuadPart);
}

std::int64_t FileHandle::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const
{
    return Platform::ReadAt(m_native, offset, out);
}

bool FileHandle::WriteAll(std::span<const std::uint8_t> data)
{
    while (!data.empty()) {
        DWORD written = 0;
        // At most 1 GiB per call keeps the size within a DWORD; example: 3 GiB takes at least
        // three calls. A write of zero bytes is taken as failure so the loop cannot spin.
        const DWORD want = DWORD(std::min<std::size_t>(data.size(), 1u << 30));
        if (!WriteFile(m_native, data.data(), want, &written, nullptr) || written == 0)
            return false;
        data = data.subspan(written);
    }
    return true;
}

bool FileHandle::Flush()
{
    return IsOpen(); // WriteFile keeps no buffer of ours
}

// The position comes from OVERLAPPED, split into two DWORDs, not from the file pointer. Example:
// offset 0x100000010 gives OffsetHigh 1 and Offset 0x10.
std::int64_t ReadAt(NativeFile file, std::uint64_t offset, std::span<std::uint8_t> out)
{
    std::size_t done = 0;
    while (done < out.size()) {
        const std::uint64_t at = offset + done;
        OVERLAPPED position{};
        position.Offset = DWORD(at);
        position.OffsetHigh = DWORD(at >> 32);
        const DWORD want = DWORD(std::min<std::size_t>(out.size() - done, 1u << 30));
        DWORD read = 0;
        if (!ReadFile(file, out.data() + done, want, &read, &position)) {
            // End of file, reported either as this error or as a zero-byte read, ends the loop
            // with a short count; any other error returns -1 even after some bytes were read.
            if (GetLastError() == ERROR_HANDLE_EOF)
                break;
            return -1;
        }
        if (read == 0)
            break;
        done += read;
    }
    return std::int64_t(done);
}

CreatedFile CreateExclusive(const std::u16string& path)
{
    CreatedFile result;
    // Each pass tries CREATE_NEW, which fails on any existing name, a dangling link included; the
    // name is then removed and the create tried again, until the removals pass MaxRemovals.
    for (int removals = 0; removals <= MaxRemovals;) {
        // No sharing: nothing else opens the file while the handle is held. DELETE access lets the
        // handle rename the file into place.
        HANDLE handle = CreateFileW(Wide(path), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            result.Status = CreateStatus::Created;
            result.File = FileHandle(handle);
            return result;
        }
        const DWORD error = GetLastError();
        // Only "already exists" leads to a retry; every other error ends the attempt with the
        // system's text.
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            result.Detail = SystemMessage(error);
            return result;
        }
        ++removals;
        if (IsDirectory(GetFileAttributesW(Wide(path)))) {
            result.Status = CreateStatus::FolderInTheWay;
            result.Detail = SystemMessage(ERROR_DIRECTORY);
            return result;
        }
        if (!RemoveName(path)) {
            result.Detail = SystemMessage(GetLastError());
            return result;
        }
    }
    result.Detail = "the name keeps being taken";
    return result;
}

OpenedFile OpenForReading(const std::u16string& path)
{
    OpenedFile result;
    // Attributes are read first to tell Missing from a folder or link; the open below still uses
    // FILE_FLAG_OPEN_REPARSE_POINT and IsPlainFile rechecks the handle, so a link put in place
    // between the two steps is caught.
    const DWORD attributes = GetFileAttributesW(Wide(path));
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        result.Status = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? OpenStatus::Missing
                                                                                       : OpenStatus::Failed;
        result.Detail = SystemMessage(error);
        return result;
    }
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) {
        result.Status = OpenStatus::NotRegular;
        return result;
    }
    // Other readers are welcome; writers are not while the file is checked.
    HANDLE handle = CreateFileW(Wide(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        result.Status = error == ERROR_FILE_NOT_FOUND ? OpenStatus::Missing : OpenStatus::Failed;
        result.Detail = SystemMessage(error);
        return result;
    }
    // Wrapped before the check so that the handle is closed on the NotRegular return.
    FileHandle file(handle);
    if (!IsPlainFile(handle)) {
        result.Status = OpenStatus::NotRegular;
        return result;
    }
    result.Status = OpenStatus::Opened;
    result.File = std::move(file);
    return result;
}

OpenedFile OpenForAppending(const std::u16string& path)
{
    OpenedFile result;
    // As CreateExclusive holds a new file: no sharing, DELETE access for the rename into place.
    // Append access without write access: every write lands at the end, wherever a positional read
    // has left the file pointer.
    HANDLE handle = CreateFileW(Wide(path), GENERIC_READ | FILE_APPEND_DATA | SYNCHRONIZE | DELETE, 0, nullptr,
                                OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // Access denied is reported as NotRegular; opening a folder this way fails with it.
        result.Status = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? OpenStatus::Missing
                        : error == ERROR_ACCESS_DENIED                                 ? OpenStatus::NotRegular
                                                                                       : OpenStatus::Failed;
        result.Detail = SystemMessage(error);
        return result;
    }
    FileHandle file(handle);
    BY_HANDLE_FILE_INFORMATION info{};
    // A file with more than one hard link is refused, so appending never changes data reachable
    // under another name.
    if (!IsPlainFile(handle, info) || info.nNumberOfLinks != 1) {
        result.Status = OpenStatus::NotRegular;
        return result;
    }
    result.Status = OpenStatus::Opened;
    result.File = std::move(file);
    return result;
}

bool IsFolder(const std::u16string& path)
{
    return IsDirectory(GetFileAttributesW(Wide(path)));
}

MoveResult MoveOver(const FileHandle& file, const std::u16string& from, const std::u16string& to)
{
    (void)from; // the open file itself is renamed, whatever its name is now
    MoveResult result;
    if (IsFolder(to)) {
        result.Status = MoveStatus::TargetIsFolder;
        result.Detail = SystemMessage(ERROR_DIRECTORY);
        return result;
    }
    // With RootDirectory null the target is a full path; the zero-filled buffer also holds the
    // struct's own one-character name field, which leaves a NUL after the copied name.
    const std::size_t nameBytes = to.size() * sizeof(wchar_t);
    std::vector<std::uint8_t> buffer(sizeof(FILE_RENAME_INFO) + nameBytes, 0);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    info->FileNameLength = DWORD(nameBytes);
    std::memcpy(info->FileName, to.c_str(), nameBytes);
    // Renaming through the handle needs DELETE access, which CreateExclusive and OpenForAppending
    // request; ReplaceIfExists lets an existing file at the target be replaced.
    if (!SetFileInformationByHandle(file.Native(), FileRenameInfo, info, DWORD(buffer.size()))) {
        const DWORD error = GetLastError();
        // The folder test is repeated so that a folder created at the target since the first test
        // is still reported as such.
        result.Status = IsFolder(to) ? MoveStatus::TargetIsFolder : MoveStatus::Failed;
        result.Detail = SystemMessage(error);
        return result;
    }
    result.Status = MoveStatus::Moved;
    return result;
}

LockStatus FileLock::Acquire(const std::u16string& path, std::stop_token stop, FileLock& lock, std::string& detail)
{
    // Any lock this object already held is released first; on failure it holds none.
    lock.Release();
    FileHandle file;
    for (int removals = 0; !file.IsOpen();) {
        // The file is shared for everything, since the exclusion comes from the byte-range lock,
        // and OPEN_ALWAYS creates it when missing.
        HANDLE handle = CreateFileW(Wide(path), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            detail = SystemMessage(GetLastError());
            return LockStatus::Failed;
        }
        if (IsPlainFile(handle)) {
            file = FileHandle(handle);
            break;
        }
        CloseHandle(handle);
        // A link or other non-file in its place is removed and the open retried; a real folder, or
        // more than MaxRemovals removals, ends in failure.
        if (IsFolder(path) || ++removals > MaxRemovals || !RemoveName(path)) {
            detail = "the lock file is not a file";
            return LockStatus::Failed;
        }
    }
    for (;;) {
        OVERLAPPED whole{};
        // Locks byte 0 exclusively without waiting; a held lock is retried every 20 ms, and the
        // stop token is checked only after a failed try, so a free lock is taken even when a stop
        // was requested.
        if (LockFileEx(file.Native(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole))
            break;
        const DWORD error = GetLastError();
        if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
            detail = SystemMessage(error);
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
    if (!m_file.IsOpen())
        return;
    // Closing would end the lock too, but only "eventually"; unlocking ends it now.
    OVERLAPPED whole{};
    // Unlocks the same single byte that Acquire locked.
    UnlockFileEx(m_file.Native(), 0, 1, 0, &whole);
    m_file.Close();
}

} // namespace Quenmark::Platform
