// The catalog client's files as a damaged or hostile computer leaves them: special files where the
// override or the cache should be, huge files, odd "file:" addresses, links in the data folder.

#include "Services/Catalog/CatalogClient.h"
#include "Support/LoopbackServer.h"
#include "Support/TestSandbox.h"

#include "Support/TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <sys/stat.h>

using namespace Quenmark;
using namespace Quenmark::Testing;
using namespace std::chrono_literals;

namespace {

// The smallest catalog these tests use: one product with a name and no schema version, which the
// tests still expect to be read as a catalog.
const QByteArray GoodCatalog = R"({"products": {"the-ninefold": {"name": "Ninefold"}}})";

// Each test gets its own temporary folder. The data folder below it is only made when a test makes
// it, and the loopback server serves nothing until a test tells it to, so any fetch it is not told
// about fails.
class CatalogClientFiles : public ::testing::Test {
protected:
    QString DataFolder() const { return m_temp.path() + QStringLiteral("/data"); }
    QString CacheFile() const { return DataFolder() + QStringLiteral("/catalog.json"); }
    // A new client for each call: the site is the loopback server, the timeout is 10 s, and the
    // cache lives in DataFolder().
    CatalogClient Client() const { return CatalogClient(QString::fromStdString(m_server.BaseUrl()), 10s, DataFolder()); }
    // Makes the named pipe on the first call and returns the same path after that. No writer ever
    // opens it, so a plain blocking open for reading would wait forever; the tests expect an error
    // instead.
    QString Fifo()
    {
        const QString path = m_temp.filePath(QStringLiteral("fifo.json"));
        if (!QFileInfo::exists(path)) {
            // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in
            // functions that return void.
            EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        return path;
    }

    QTemporaryDir m_temp;
    LoopbackServer m_server;
};

// Four paths that cannot be read as a catalog: a FIFO, an endless device, a directory, and a file
// one byte over the cap. Each must give no catalog and an error that begins with the path and ":
// ".
TEST_F(CatalogClientFiles, SpecialFilesAsTheOverrideAreUnreadableFiles)
{
    const QString huge = m_temp.filePath(QStringLiteral("huge.json"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Growing a new, empty file makes it sparse, so the disk holds no data blocks.
        // MaxCatalogBytes + 1 is the smallest size over the cap.
        ASSERT_TRUE(file.resize(CatalogClient::MaxCatalogBytes + 1)); // sparse
    }
    const QString paths[] = {Fifo(), QStringLiteral("/dev/zero"), m_temp.path(), huge};
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        // Nothing is served in this test, so the error can only come from reading the override
        // path.
        ScopedEnv env("QUENMARK_CATALOG", path.toUtf8());
        const CatalogResult result = Client().Get();
        EXPECT_FALSE(result.Catalog);
        ASSERT_TRUE(result.Error);
        EXPECT_TRUE(result.Error->startsWith(path + QStringLiteral(": "))) << result.Error->toStdString();
    }
}

// A cache that is a link to a FIFO or /dev/zero must count as absent. The error is then the site's
// error, with nothing added about the cache.
TEST_F(CatalogClientFiles, SpecialFilesAsTheCacheAreNoCopy)
{
    const QString targets[] = {Fifo(), QStringLiteral("/dev/zero")};
    for (const QString& target : targets) {
        SCOPED_TRACE(target.toStdString());
        QDir().mkpath(DataFolder());
        // QFile::link fails if the link name already exists, so the entry from the previous
        // iteration is removed first.
        QFile::remove(CacheFile());
        ASSERT_TRUE(QFile::link(target, CacheFile()));
        // The site is down (nothing is served): the cache is all there is.
        const CatalogResult result = Client().Get();
        EXPECT_FALSE(result.Catalog);
        EXPECT_EQ(result.Error, QStringLiteral("No connection to 127.0.0.1"));
    }
}

// The refresh time is taken from the file's modification time, so a time of zero must still be
// reported as a real time and not as a missing one.
TEST_F(CatalogClientFiles, ACacheWrittenAtTheEpochIsUsed)
{
    WriteFile(CacheFile(), GoodCatalog);
    const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    QFile file(CacheFile());
    // setFileTime works only on an open file.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(epoch, QFileDevice::FileModificationTime));
    file.close();
    const CatalogResult result = Client().FallBackToCache(QStringLiteral("offline"));
    ASSERT_TRUE(result.Catalog);
    EXPECT_TRUE(result.FromCache);
    EXPECT_EQ(result.RefreshedUtc, std::optional(epoch));
}

// After a good fetch, the link at the cache path is replaced by a regular file holding the
// catalog. The file it pointed to keeps its bytes.
TEST_F(CatalogClientFiles, ALinkInTheDataFolderIsReplacedNotFollowed)
{
    const QString elsewhere = m_temp.filePath(QStringLiteral("elsewhere.txt"));
    WriteFile(elsewhere, "precious");
    QDir().mkpath(DataFolder());
    ASSERT_TRUE(QFile::link(elsewhere, CacheFile()));
    CannedResponse canned;
    canned.Body = GoodCatalog.toStdString();
    m_server.Serve("/catalog.json", canned);

    EXPECT_TRUE(Client().Get().Catalog);
    EXPECT_EQ(ReadFile(elsewhere), QByteArray("precious"));
    EXPECT_FALSE(QFileInfo(CacheFile()).isSymLink());
    EXPECT_EQ(ReadFile(CacheFile()), GoodCatalog);
}

TEST_F(CatalogClientFiles, Utf16WithoutByteOrderMarkIsBigEndian)
{
    const QString text = QString::fromUtf8(GoodCatalog);
    QByteArray bigEndian;
    for (QChar c : text)
        bigEndian.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    // A bare "utf-16" with no byte-order mark must be read the same way as an explicit UTF-16BE.
    for (const char* charset : {"utf-16", "UTF-16BE"}) {
        SCOPED_TRACE(charset);
        CannedResponse canned;
        canned.Body = bigEndian.toStdString();
        canned.ContentType = std::string("application/json; charset=") + charset;
        m_server.Serve("/catalog.json", canned);
        const CatalogResult result = Client().Get();
        ASSERT_TRUE(result.Catalog);
        EXPECT_FALSE(result.FromCache);
    }
}

TEST(CatalogClientFileAddresses, NulAndLocalhost)
{
    QTemporaryDir temp;
    const QString path = temp.filePath(QStringLiteral("catalog.json"));
    WriteFile(path, GoodCatalog);
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
    struct Case {
        QByteArray value;
        bool readable;
    };
    const Case cases[] = {
        {uri, true},
        // The decoded NUL would cut the path at "catalog.json": no such file.
        {uri + "%00.txt", false},
        {QByteArray(uri).replace("file://", "file://localhost"), true},
        {QByteArray(uri).replace("file://", "file://LocalHost"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        ScopedEnv env("QUENMARK_CATALOG", c.value);
        // Even the %00 value is accepted as an override, so that case fails when the file is read,
        // not when the value is parsed.
        const std::optional<QString> local = CatalogClient::LocalOverride();
        ASSERT_TRUE(local);
        const CatalogResult result = CatalogClient(QStringLiteral("http://127.0.0.1:9/"), 1s, temp.path()).Get();
        EXPECT_EQ(bool(result.Catalog), c.readable);
        if (c.readable) {
            // The host "localhost", in any letter case, stands for the same local path as no host
            // at all.
            EXPECT_EQ(*local, path);
        } else {
            ASSERT_TRUE(result.Error);
            // The error begins with whatever path LocalOverride decoded, cut-off NUL included.
            EXPECT_TRUE(result.Error->startsWith(*local + QStringLiteral(": "))) << result.Error->toStdString();
        }
    }
}

} // namespace
