// The picture service against a loopback site and a temporary data folder.

#include "Services/Pictures/ProductArtService.h"
#include "Support/LoopbackServer.h"
#include "Support/TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <stop_token>

using namespace Quenmark;
using namespace Quenmark::Testing;
using namespace std::chrono_literals;

namespace {

// Tests ProductArtService against a loopback site. Each fetch of an id requests "/images/<id>.png"
// and stores the body as "<id>.png" in the Screenshots cache under a temporary data folder, and
// CachedPath later finds that file. Every test builds new services through Service(), so services
// share state only through the folder on disk. Failures tested here are bad statuses, time-outs,
// an oversized body, cancellation and an unwritable folder, and each must leave the cache empty.
// Unsafe ids must be refused before any request is made.
const std::string PngBytes = std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\0\0\rIHDR", 8) + "pixels";

// Status defaults to 200, so only the failure cases pass a different code.
CannedResponse Picture(std::string body, int status = 200)
{
    CannedResponse canned;
    canned.Status = status;
    canned.ContentType = "image/png";
    canned.Body = std::move(body);
    return canned;
}

class ProductArtServiceTest : public ::testing::Test {
protected:
    QString DataFolder() const { return m_temp.path() + QStringLiteral("/data/Quenmark/Installer"); }
    QString CacheFolder() const { return DataFolder() + QStringLiteral("/Screenshots"); }
    QString CacheFile(const QString& id) const { return CacheFolder() + u'/' + id + QStringLiteral(".png"); }

    // A new service is built on each call, so checking CachedPath on a fresh one shows what was
    // written to disk rather than any state kept in memory.
    ProductArtService Service(std::chrono::milliseconds timeout = ProductArtService::DefaultTimeout) const
    {
        return ProductArtService(QString::fromStdString(m_server.BaseUrl()), timeout, DataFolder());
    }

    // Every file in the cache folder, temporary ones included.
    QStringList CachedFiles() const
    {
        // entryList returns an empty list for a folder that does not exist, so comparing with an
        // empty QStringList passes whether or not the folder was ever created.
        return QDir(CacheFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    QTemporaryDir m_temp;
    LoopbackServer m_server;
};

TEST_F(ProductArtServiceTest, A200IsCachedAndFound)
{
    m_server.Serve("/images/the-hall.png", Picture(PngBytes));
    EXPECT_EQ(Service().CachedPath(u"the-hall"), std::nullopt);

    const auto future = Service().FetchAsync(QStringLiteral("the-hall"));
    ASSERT_TRUE(Finishes(future));

    EXPECT_EQ(future.result(), CacheFile(QStringLiteral("the-hall")));
    EXPECT_EQ(ReadFile(CacheFile(QStringLiteral("the-hall"))), QByteArray::fromStdString(PngBytes));
    EXPECT_EQ(Service().CachedPath(u"the-hall"), CacheFile(QStringLiteral("the-hall")));
    // Only the final file is left, so any temporary file used while writing was removed or
    // renamed.
    EXPECT_EQ(CachedFiles(), QStringList{QStringLiteral("the-hall.png")});
}

TEST_F(ProductArtServiceTest, ANewDownloadReplacesTheCachedFile)
{
    QDir().mkpath(CacheFolder());
    QFile old(CacheFile(QStringLiteral("the-hall")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The old content is longer than "new", so if the file were overwritten in place without
    // truncating it, the end of the old content would remain and the check below would fail.
    old.write("an older, longer picture that must not leave a tail");
    old.close();
    m_server.Serve("/images/the-hall.png", Picture("new"));

    EXPECT_EQ(Service().Fetch(QStringLiteral("the-hall")), CacheFile(QStringLiteral("the-hall")));
    EXPECT_EQ(ReadFile(CacheFile(QStringLiteral("the-hall"))), QByteArray("new"));
}

TEST_F(ProductArtServiceTest, ContentIsCachedAsReceivedEvenWhenItIsNoPicture)
{
    m_server.Serve("/images/odd.png", Picture("<html>not a picture</html>"));

    // The service stores the body without checking it; whether it decodes is decided later, as the
    // PictureAfterFetch test in the picture-choice tests shows.
    EXPECT_EQ(Service().Fetch(QStringLiteral("odd")), CacheFile(QStringLiteral("odd")));
    EXPECT_EQ(ReadFile(CacheFile(QStringLiteral("odd"))), QByteArray("<html>not a picture</html>"));
}

// Failures write nothing: neither the picture nor a leftover temporary file.
struct FailureCase {
    const char* Why;
    CannedResponse Response;
    // Only the slow case overrides Timeout, so that it is waiting on the server, not sending a
    // large body, that causes the failure.
    std::chrono::milliseconds Timeout = ProductArtService::DefaultTimeout;
};

TEST_F(ProductArtServiceTest, FailedDownloadsWriteNothing)
{
    CannedResponse slow = Picture(PngBytes);
    slow.Delay = 5s; // the server stops waiting when the test ends

    // One byte over the cap; ExactlyTheCapIsAccepted below shows that exactly the cap passes.
    CannedResponse tooLarge = Picture(std::string(std::size_t(ProductArtService::MaxPictureBytes) + 1, 'x'));
    tooLarge.Chunked = true; // no declared length: the cap must count what arrives

    const FailureCase cases[] = {
        {"404", Picture("missing", 404)},
        {"500", Picture("broken", 500)},
        {"slower than the time-out", slow, 300ms},
        {"body over 16 MiB", tooLarge},
    };
    int index = 0;
    for (const FailureCase& c : cases) {
        // Each case gets its own id, and because CachedFiles is checked after every case, a file
        // left over by an earlier case also fails every later one.
        const QString id = QStringLiteral("case%1").arg(index++);
        m_server.Serve("/images/" + id.toStdString() + ".png", c.Response);
        EXPECT_EQ(Service(c.Timeout).Fetch(id), std::nullopt) << c.Why;
        EXPECT_EQ(Service().CachedPath(id), std::nullopt) << c.Why;
        EXPECT_EQ(CachedFiles(), QStringList()) << c.Why;
    }
}

TEST_F(ProductArtServiceTest, ExactlyTheCapIsAccepted)
{
    // Together with the oversized case this makes the limit inclusive: MaxPictureBytes bytes are
    // accepted and one byte more is refused.
    m_server.Serve("/images/big.png", Picture(std::string(std::size_t(ProductArtService::MaxPictureBytes), 'x')));
    EXPECT_EQ(Service().Fetch(QStringLiteral("big")), CacheFile(QStringLiteral("big")));
    EXPECT_EQ(QFileInfo(CacheFile(QStringLiteral("big"))).size(), ProductArtService::MaxPictureBytes);
}

TEST_F(ProductArtServiceTest, UnsafeIdsAreRefusedWithoutARequest)
{
    // A file outside the cache that a traversing id would name.
    QDir().mkpath(DataFolder());
    // This file is what "../settings" would point to if the id were joined onto the cache folder.
    QFile outside(DataFolder() + QStringLiteral("/settings.png"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();

    // Empty and dot-only names, path separators, a drive-style colon, reserved device names (in
    // any case, and with an extension), a trailing dot or space, and a control character.
    const QString ids[] = {
        QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("../settings"), QStringLiteral("a/b"),
        QStringLiteral("a\\b"), QStringLiteral("c:x"), QStringLiteral("nul"), QStringLiteral("CON"),
        QStringLiteral("com1.old"), QStringLiteral("trailing."), QStringLiteral("trailing "),
        QStringLiteral("tab\there"),
    };
    for (const QString& id : ids) {
        EXPECT_EQ(Service().Fetch(id), std::nullopt) << id.toStdString();
        EXPECT_EQ(Service().CachedPath(id), std::nullopt) << id.toStdString();
    }
    // No request reached the site and the cache folder was never created, so refusal happens
    // before any network or disk work.
    EXPECT_TRUE(m_server.Requests().empty());
    EXPECT_FALSE(QFileInfo::exists(CacheFolder()));
}

TEST_F(ProductArtServiceTest, IdsArePercentEncodedInTheAddress)
{
    // Unencoded, "#" would start a fragment and "?" a query, and the site would see "/images/a".
    const QString id = QStringLiteral("a b#c?d%e\u00e9");
    // The served path holds the id with its last letter as UTF-8 bytes, so a request only matches
    // if the whole id arrived as the path instead of being cut at "#" or "?".
    m_server.Serve("/images/a b#c?d%e\xc3\xa9.png", Picture(PngBytes));

    EXPECT_EQ(Service().Fetch(id), CacheFile(id));
    ASSERT_EQ(m_server.Requests().size(), 1u);
    EXPECT_EQ(m_server.Requests().front().Path, "/images/a b#c?d%e\xc3\xa9.png");
}

TEST_F(ProductArtServiceTest, TwoFetchesOfOneIdAtOnceLeaveOneWholeFile)
{
    // Each reply waits until both requests have arrived, so the two transfers and writes overlap.
    const std::string body = PngBytes + std::string(256 * 1024, 'p');
    std::atomic<int> arrived = 0;
    m_server.Handle("/images/shared.png", [&](const RecordedRequest&) {
        ++arrived;
        // Waits in 10 ms steps, at most 500 of them, for the other request to arrive; if Pause
        // returns false, the handler gives up and returns a default response.
        for (int i = 0; i < 500 && arrived < 2; ++i)
            if (!m_server.Pause(10ms))
                return CannedResponse{};
        CannedResponse picture;
        picture.ContentType = "image/png";
        picture.Body = body;
        return picture;
    });

    // One service serves both fetches, so the two fetches race on the same target file.
    const ProductArtService service = Service();
    const auto first = service.FetchAsync(QStringLiteral("shared"));
    const auto second = service.FetchAsync(QStringLiteral("shared"));
    ASSERT_TRUE(Finishes(first));
    ASSERT_TRUE(Finishes(second));

    // Both requests reached the site, so neither fetch reused the other's result.
    EXPECT_EQ(arrived.load(), 2);
    EXPECT_EQ(first.result(), CacheFile(QStringLiteral("shared")));
    EXPECT_EQ(second.result(), CacheFile(QStringLiteral("shared")));
    // The content matches the body byte for byte and only one file remains, so the two writes
    // neither interleaved nor left a temporary file behind.
    EXPECT_EQ(ReadFile(CacheFile(QStringLiteral("shared"))), QByteArray::fromStdString(body));
    EXPECT_EQ(CachedFiles(), QStringList{QStringLiteral("shared.png")});
}

TEST_F(ProductArtServiceTest, ACancelledFetchIsNoPicture)
{
    CannedResponse slow = Picture(PngBytes);
    slow.Delay = 5s;
    m_server.Serve("/images/slow.png", slow);
    std::stop_source stop;

    const auto future = Service().FetchAsync(QStringLiteral("slow"), stop.get_token());
    // Polls in 5 ms steps, at most 1000 of them, until the request has reached the site, so the
    // stop lands during the transfer rather than before it starts.
    for (int i = 0; i < 1000 && m_server.HitCount("/images/slow.png") == 0; ++i)
        QThread::msleep(5);
    stop.request_stop();
    ASSERT_TRUE(Finishes(future));
    EXPECT_EQ(future.result(), std::nullopt);
    EXPECT_EQ(CachedFiles(), QStringList());
}

TEST_F(ProductArtServiceTest, ACacheFolderThatCannotBeCreatedIsNoPicture)
{
    // The data folder's place is taken by a file.
    QDir().mkpath(QFileInfo(DataFolder()).path());
    // A file takes the data folder's place, so the Screenshots folder inside it cannot be created.
    QFile blocker(DataFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    m_server.Serve("/images/the-hall.png", Picture(PngBytes));

    EXPECT_EQ(Service().Fetch(QStringLiteral("the-hall")), std::nullopt);
    EXPECT_EQ(Service().CachedPath(u"the-hall"), std::nullopt);
}

TEST_F(ProductArtServiceTest, AFolderNamedLikeAPictureIsNotACachedPicture)
{
    // mkpath makes a directory named "folder.png", so CachedPath has to accept only regular files,
    // not just any path that exists.
    QDir().mkpath(CacheFile(QStringLiteral("folder")));
    EXPECT_EQ(Service().CachedPath(u"folder"), std::nullopt);
}

} // namespace
