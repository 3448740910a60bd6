// Files held open by handle, on both systems (the Windows build runs these under Wine): the
// exclusive creation that removes what stood at the name, opening for reading that never follows
// or blocks, the move of the open file over the final name, and the lock that keeps a second
// holder waiting until it is released or told to stop.

#include "Platform/FileHandle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Quenmark::Platform;
namespace fs = std::filesystem;

namespace {

// A temporary folder under a fresh name, made on construction and removed with everything in it on
// destruction, so each test starts from an empty folder and leaves nothing behind.
class Folder {
public:
    Folder()
    {
        std::random_device random;
        // Two random draws joined into the name, such as file-handle-123456789, make a clash with
        // a folder of another test or run unlikely.
        m_path = fs::temp_directory_path() / ("file-handle-" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(m_path);
    }
    ~Folder()
    {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    // Gives the path of a name inside the folder; fs::path's own operator/ continues the chain, as
    // in folder / "missing-folder" / "Setup.exe.part".
    fs::path operator/(const char* name) const { return m_path / name; }

private:
    fs::path m_path;
};

std::u16string Name(const fs::path& path)
{
    return path.u16string();
}

void Write(const fs::path& path, const std::string& text)
{
    // The temporary stream is flushed and closed at the end of this statement, so the text is on
    // disk when the helper returns.
    std::ofstream(path, std::ios::binary) << text;
}

std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // When the file could not be opened the stream is in a failed state, and "<missing>" is
    // returned, which no expected text equals.
    return in ? text.str() : std::string("<missing>");
}

std::string ReadAll(const FileHandle& file)
{
    // Reads at most 64 bytes from offset 0, enough for every text written here; a negative count
    // means the read failed and shows as "<failed>", otherwise the buffer is cut to the bytes
    // read.
    std::string text(64, '\0');
    const std::int64_t read = file.ReadAt(0, {reinterpret_cast<std::uint8_t*>(text.data()), text.size()});
    return read < 0 ? std::string("<failed>") : text.substr(0, std::size_t(read));
}

void Put(FileHandle& file, const std::string& text)
{
    // ASSERT_TRUE in a helper returns only from the helper: the calling test goes on, with the
    // failure recorded.
    ASSERT_TRUE(file.WriteAll({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
}

} // namespace

TEST(FileHandle, CreatedFreshWhateverStoodAtTheName)
{
    Folder folder;
    const fs::path part = folder / "Setup.exe.part";

    CreatedFile fresh = CreateExclusive(Name(part));
    ASSERT_EQ(fresh.Status, CreateStatus::Created) << fresh.Detail;
    Put(fresh.File, "first");
    EXPECT_EQ(fresh.File.Size(), 5u);
    EXPECT_EQ(ReadAll(fresh.File), "first");
    fresh.File.Close();

    // An earlier attempt's file is replaced by a new, empty one.
    CreatedFile again = CreateExclusive(Name(part));
    ASSERT_EQ(again.Status, CreateStatus::Created) << again.Detail;
    EXPECT_EQ(again.File.Size(), 0u);
    again.File.Close();

    fs::remove(part);
    fs::create_directory(part);
    EXPECT_EQ(CreateExclusive(Name(part)).Status, CreateStatus::FolderInTheWay);
    EXPECT_TRUE(fs::is_directory(part));

    // The parent folder does not exist and is not made, so creation fails.
    EXPECT_EQ(CreateExclusive(Name(folder / "missing-folder" / "Setup.exe.part")).Status, CreateStatus::Failed);
}

TEST(FileHandle, OpenedForReadingOnlyWhenARegularFile)
{
    Folder folder;
    Write(folder / "file.exe", "content");
    fs::create_directory(folder / "folder.exe");

    OpenedFile file = OpenForReading(Name(folder / "file.exe"));
    ASSERT_EQ(file.Status, OpenStatus::Opened) << file.Detail;
    EXPECT_EQ(ReadAll(file.File), "content");
    EXPECT_EQ(OpenForReading(Name(folder / "missing.exe")).Status, OpenStatus::Missing);
    EXPECT_EQ(OpenForReading(Name(folder / "folder.exe")).Status, OpenStatus::NotRegular);
    EXPECT_TRUE(IsFolder(Name(folder / "folder.exe")));
    EXPECT_FALSE(IsFolder(Name(folder / "file.exe")));
}

TEST(FileHandle, TheOpenFileTakesTheFinalName)
{
    Folder folder;
    const fs::path part = folder / "Setup.exe.part";
    const fs::path target = folder / "Setup.exe";
    Write(target, "older installer");

    CreatedFile created = CreateExclusive(Name(part));
    ASSERT_EQ(created.Status, CreateStatus::Created);
    Put(created.File, "verified");
    const MoveResult moved = MoveOver(created.File, Name(part), Name(target));
    EXPECT_EQ(moved.Status, MoveStatus::Moved) << moved.Detail;
    created.File.Close();
    EXPECT_EQ(Read(target), "verified");
    EXPECT_FALSE(fs::exists(part));

    fs::remove(target);
    fs::create_directory(target);
    CreatedFile blocked = CreateExclusive(Name(part));
    ASSERT_EQ(blocked.Status, CreateStatus::Created);
    // A folder at the final name is not replaced: the move reports TargetIsFolder and the folder
    // stays.
    EXPECT_EQ(MoveOver(blocked.File, Name(part), Name(target)).Status, MoveStatus::TargetIsFolder);
    EXPECT_TRUE(fs::is_directory(target));
}

TEST(FileLock, ASecondHolderWaitsUntilReleasedOrStopped)
{
    Folder folder;
    const std::u16string path = Name(folder / ".Setup.exe.lock");
    std::string detail;
    FileLock first;
    // A default stop token can never have a stop requested, so this call cannot end as Stopped.
    ASSERT_EQ(FileLock::Acquire(path, {}, first, detail), LockStatus::Locked) << detail;

    // Another holder in another thread waits, and gives up when told to stop.
    std::stop_source stop;
    // -1 means the waiting thread has not returned; atomic because that thread writes it while
    // this one reads it.
    std::atomic<int> status{-1};
    std::thread waiter([&] {
        FileLock second;
        std::string why;
        status = int(FileLock::Acquire(path, stop.get_token(), second, why));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // not a measurement: lets it wait
    // Still -1 after the pause: Acquire was blocked, not refused.
    EXPECT_EQ(status, -1);
    stop.request_stop();
    waiter.join();
    EXPECT_EQ(status, int(LockStatus::Stopped));

    // Once released, the next holder gets it.
    std::thread next([&] {
        FileLock second;
        std::string why;
        status = int(FileLock::Acquire(path, {}, second, why));
    });
    // A pause so the thread is likely waiting when the lock is released; if it starts later it
    // finds the lock free, and the result is the same.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    first.Release();
    next.join();
    EXPECT_EQ(status, int(LockStatus::Locked));
    EXPECT_TRUE(fs::is_regular_file(folder / ".Setup.exe.lock"));
}

#ifndef _WIN32
// Links and FIFOs at the names: removed or refused, never followed, never waited on.
TEST(FileHandle, LinksAndFifosAreNeverFollowed)
{
    Folder folder;
    const fs::path outside = folder / "outside.txt";
    Write(outside, "precious");
    const fs::path part = folder / "Setup.exe.part";
    const fs::path target = folder / "Setup.exe";

    // Two rounds: first symbolic links to outside.txt, then FIFOs, at each of the three names.
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "FIFO" : "link");
        const fs::path lockFile = folder / ".Setup.exe.lock";
        for (const fs::path& at : {part, target, lockFile}) {
            if (fifo)
                ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
            else
                fs::create_symlink(outside, at);
        }
        // Opening a FIFO for reading could block, and a link would lead to outside.txt; both are
        // reported NotRegular instead.
        EXPECT_EQ(OpenForReading(Name(target)).Status, OpenStatus::NotRegular);

        const std::u16string lock = Name(lockFile);
        FileLock held;
        std::string detail;
        EXPECT_EQ(FileLock::Acquire(lock, {}, held, detail), LockStatus::Locked) << detail;
        // symlink_status does not follow links, so this checks the name itself: the link or FIFO
        // there was replaced by a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lockFile)));
        held.Release();
        // Removed so the next round's mkfifo, which fails on an existing name, can make its FIFO
        // here; the target is removed below for the same reason.
        fs::remove(lockFile);

        CreatedFile created = CreateExclusive(Name(part));
        ASSERT_EQ(created.Status, CreateStatus::Created) << created.Detail;
        Put(created.File, "verified");
        EXPECT_EQ(MoveOver(created.File, Name(part), Name(target)).Status, MoveStatus::Moved);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
        EXPECT_EQ(Read(target), "verified");
        // outside.txt keeps its text: nothing was written through a link.
        EXPECT_EQ(Read(outside), "precious");
        fs::remove(target);
    }
}

// The name was given to another file after ours was created: ours is not moved, and the final
// name keeps what it had.
TEST(FileHandle, ATemporaryNameThatNowHoldsAnotherFileIsNotMoved)
{
    Folder folder;
    const fs::path part = folder / "Setup.exe.part";
    const fs::path target = folder / "Setup.exe";
    Write(target, "older installer");
    CreatedFile created = CreateExclusive(Name(part));
    ASSERT_EQ(created.Status, CreateStatus::Created);
    Put(created.File, "verified");
    // Another file now holds the temporary name while ours is still open under no name.
    fs::remove(part);
    Write(part, "substituted");
    // The name no longer leads to the open file: the move is refused as Replaced, and the final
    // name keeps "older installer".
    EXPECT_EQ(MoveOver(created.File, Name(part), Name(target)).Status, MoveStatus::Replaced);
    EXPECT_EQ(Read(target), "older installer");
}
#endif
