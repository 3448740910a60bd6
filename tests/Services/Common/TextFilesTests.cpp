// Reading and replacing the program's own files: special files are refused at once, reads are
// capped, and a replacement never leaves a broken file behind, on a full disk, through a link, or
// when the writer is killed half-way.

#include "Services/Common/TextFiles.h"

#include "Support/TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>
#include <random>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Quenmark;
using namespace Quenmark::Testing;

namespace {

// Lists every entry, hidden and system ones included, sorted by name. A temporary file left behind
// by a write would therefore show up in the comparisons.
QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(TextFilesRead, SpecialFilesAreRefusedAtOnce)
{
    QTemporaryDir temp;
    const QString fifo = temp.filePath(QStringLiteral("fifo.json"));
    // Opening a FIFO for reading blocks until a writer appears. The case can only finish if
    // ReadBytes refuses it before waiting.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString regular = temp.filePath(QStringLiteral("regular.json"));
    WriteFile(regular, "{}");
    const QString linkToFifo = temp.filePath(QStringLiteral("link-to-fifo.json"));
    const QString linkToZero = temp.filePath(QStringLiteral("link-to-zero.json"));
    const QString linkToRegular = temp.filePath(QStringLiteral("link-to-regular.json"));
    ASSERT_TRUE(QFile::link(fifo, linkToFifo));
    // /dev/zero never ends, so the test requires that it be refused outright rather than read up
    // to the cap.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), linkToZero));
    ASSERT_TRUE(QFile::link(regular, linkToRegular));

    struct Case {
        QString path;
        bool readable;
    };
    // Only the regular file and a link to it may be read. Links to a FIFO or to a device are
    // refused just as their targets are, and so are the folder itself and a missing path. Every
    // refusal must set a non-empty error text.
    const Case cases[] = {
        {fifo, false},         {QStringLiteral("/dev/zero"), false}, {temp.path(), false},
        {linkToFifo, false},   {linkToZero, false},                  {linkToRegular, true},
        {regular, true},       {temp.filePath(QStringLiteral("missing.json")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QString error;
        const auto content = TextFiles::ReadBytes(c.path, 1024, &error);
        EXPECT_EQ(content.has_value(), c.readable);
        if (content)
            EXPECT_EQ(content->Bytes, QByteArray("{}"));
        else
            EXPECT_FALSE(error.isEmpty());
    }
}

TEST(TextFilesRead, ReadsAreCappedAndTimesAreTheFilesOwn)
{
    QTemporaryDir temp;
    const QString path = temp.filePath(QStringLiteral("file"));
    WriteFile(path, QByteArray(100, 'x'));
    // The cap is inclusive: the 100-byte file passes a cap of 100 and fails a cap of 99. The
    // failure message names the limit.
    EXPECT_TRUE(TextFiles::ReadBytes(path, 100));
    QString error;
    EXPECT_FALSE(TextFiles::ReadBytes(path, 99, &error));
    EXPECT_EQ(error, QStringLiteral("The file is larger than 99 bytes."));

    // The epoch is a time like any other.
    const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(epoch, QFileDevice::FileModificationTime));
    file.close();
    const auto content = TextFiles::ReadBytes(path, 100);
    ASSERT_TRUE(content);
    EXPECT_EQ(content->LastWriteUtc, epoch);
    // QDateTime equality compares instants only, so the spec is checked separately to show that
    // LastWriteUtc is actually in UTC.
    EXPECT_EQ(content->LastWriteUtc.timeSpec(), Qt::UTC);
}

// Writing through a symbolic link replaces the link itself with a regular file. The file it
// pointed to keeps its bytes, and no temporary file remains in the folder.
TEST(TextFilesWrite, ALinkIsReplacedNotFollowed)
{
    QTemporaryDir temp;
    const QString target = temp.filePath(QStringLiteral("elsewhere.txt"));
    WriteFile(target, "precious");
    const QString link = temp.filePath(QStringLiteral("catalog.json"));
    ASSERT_TRUE(QFile::link(target, link));

    ASSERT_TRUE(TextFiles::WriteAtomically(link, "new"));
    EXPECT_EQ(ReadFile(target), QByteArray("precious"));
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadFile(link), QByteArray("new"));
    EXPECT_EQ(Entries(temp.path()), (QStringList{QStringLiteral("catalog.json"), QStringLiteral("elsewhere.txt")}));
}

TEST(TextFilesWrite, AFullDiskKeepsTheLastGoodCopy)
{
    // Without root, or where mount fails, the test is skipped rather than failed.
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    QTemporaryDir temp;
    const QByteArray folder = QFile::encodeName(temp.path());
    if (::mount("tmpfs", folder.constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "tmpfs cannot be mounted here: " << std::strerror(errno);
    // Declared after temp, so it is destroyed first: the tmpfs is unmounted before QTemporaryDir
    // removes the folder, even when an ASSERT leaves early.
    struct Unmount {
        QByteArray folder;
        ~Unmount() { ::umount(folder.constData()); }
    } unmount{folder};

    const QString path = temp.filePath(QStringLiteral("catalog.json"));
    const QByteArray good = "{\"good\": true}";
    ASSERT_TRUE(TextFiles::WriteAtomically(path, good));
    // Fill the disk to the last byte.
    {
        QFile filler(temp.filePath(QStringLiteral("filler")));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(1024, 'f');
        // Writes 1024-byte blocks until a write or flush comes up short, leaving no room for a new
        // copy.
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    // Small enough to sit in Qt's write buffer, and large enough to need many blocks.
    for (const qsizetype size : {qsizetype(88), qsizetype(10000), qsizetype(200000)}) {
        SCOPED_TRACE(size);
        QString error;
        // Each refused write must report an error, keep the earlier good bytes in place, and leave
        // no temporary file beside them.
        EXPECT_FALSE(TextFiles::WriteAtomically(path, QByteArray(size, 'n'), &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(ReadFile(path), good);
        EXPECT_EQ(Entries(temp.path()), (QStringList{QStringLiteral("catalog.json"), QStringLiteral("filler")}));
    }
}

TEST(TextFilesWrite, AWriterKilledMidWayLeavesOneWholeCopy)
{
    QTemporaryDir temp;
    const QString path = temp.filePath(QStringLiteral("catalog.json"));
    // Two versions, each far bigger than one write, so a kill can land in the middle of one.
    const QByteArray first(3 * 1024 * 1024, 'a');
    const QByteArray second(3 * 1024 * 1024 + 17, 'b');
    ASSERT_TRUE(TextFiles::WriteAtomically(path, first));

    // The fixed seed makes the kill delays, from 0 to 20000 microseconds, the same on every run.
    std::mt19937 random(20261217);
    std::uniform_int_distribution<int> delayMicroseconds(0, 20000);
    for (int round = 0; round < 40; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child alternates between the two versions in an endless loop and never returns, so
        // only SIGKILL ends it and no gtest code runs in the child.
        if (child == 0) {
            for (int i = 0;; ++i)
                TextFiles::WriteAtomically(path, i % 2 ? first : second);
        }
        ::usleep(useconds_t(delayMicroseconds(random)));
        ::kill(child, SIGKILL);
        // Reaping the child ensures none of its writes is still in progress when the file is read
        // back.
        int status = 0;
        ::waitpid(child, &status, 0);
        const QByteArray now = ReadFile(path);
        // After any kill, the file must equal one version in full. A mixture, a truncated copy or
        // a missing file fails the round.
        ASSERT_TRUE(now == first || now == second) << "round " << round << ": " << now.size() << " bytes";
    }
}

} // namespace
