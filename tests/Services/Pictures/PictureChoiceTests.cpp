// The order of picture sources, over a stand-in loader whose "pictures" are the files' bytes: a
// packaged picture is listed by id, and a file decodes when it starts with the PNG signature.

#include "Services/Pictures/PictureChoice.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

using namespace Quenmark;

namespace {

// Tests how ChoosePicture ranks picture sources for an id: a packaged picture comes first, then a
// cached file in the screenshots folder of a ProductArtService, then the packaged "_fallback"
// together with a request to fetch. StandInLoader records every id and path it is asked for, so
// each test can check which sources were tried as well as what was chosen. A loaded "picture" is
// the raw bytes, so the expected values name the exact source. PictureAfterFetch and PictureId are
// covered at the end.
const QByteArray Signature("\x89PNG", 4);

// LoadFile treats any file that does not begin with Signature as undecodable, so writing other
// bytes to the cache is how a broken picture is simulated.
class StandInLoader : public PictureLoader<QByteArray> {
public:
    std::optional<QByteArray> LoadEmbedded(const QString& id) const override
    {
        EmbeddedAsked.append(id);
        const auto found = Packaged.constFind(id);
        return found == Packaged.cend() ? std::nullopt : std::optional<QByteArray>(*found);
    }
    std::optional<QByteArray> LoadFile(const QString& path) const override
    {
        FilesAsked.append(path);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QByteArray bytes = file.readAll();
        return bytes.startsWith(Signature) ? std::optional<QByteArray>(bytes) : std::nullopt;
    }

    // Only these two ids are packaged, so every other id misses here and the choice moves on to
    // the cache.
    QMap<QString, QByteArray> Packaged{{QStringLiteral("the-hall"), Signature + "hall"},
                                       {QStringLiteral("_fallback"), Signature + "fallback"}};
    // Mutable because both Load methods are const overrides but still have to record each call.
    mutable QStringList EmbeddedAsked;
    mutable QStringList FilesAsked;
};

class PictureChoiceTest : public ::testing::Test {
protected:
    QString DataFolder() const { return m_temp.path(); }
    // The service whose cache the choice looks in; nothing is fetched here.
    ProductArtService Art() const
    {
        return ProductArtService(QStringLiteral("http://127.0.0.1:9/"), ProductArtService::DefaultTimeout, DataFolder());
    }

    // Writes the bytes to "<id>.png" in the screenshots folder of DataFolder and returns that
    // path, which is the same path the ACachedPictureIsShownWithoutAFetch test expects
    // ChoosePicture to read.
    QString Cache(const QString& id, const QByteArray& bytes) const
    {
        const QString folder = DataFolders::ScreenshotsFolder(DataFolder());
        QDir().mkpath(folder);
        QFile file(folder + u'/' + id + QStringLiteral(".png"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    QTemporaryDir m_temp;
    StandInLoader m_loader;
};

TEST_F(PictureChoiceTest, APackagedPictureWinsOverACachedOneAndNeedsNoFetch)
{
    Cache(QStringLiteral("the-hall"), Signature + "cached");
    const auto choice = ChoosePicture(QStringLiteral("the-hall"), m_loader, Art());
    EXPECT_EQ(choice.Screenshot, Signature + "hall");
    EXPECT_FALSE(choice.StartFetch);
    // No file was read at all, so a packaged hit stops the search before the cache is checked.
    EXPECT_TRUE(m_loader.FilesAsked.isEmpty());
}

TEST_F(PictureChoiceTest, ACachedPictureIsShownWithoutAFetch)
{
    const QString path = Cache(QStringLiteral("the-barn"), Signature + "barn");
    const auto choice = ChoosePicture(QStringLiteral("the-barn"), m_loader, Art());
    EXPECT_EQ(choice.Screenshot, Signature + "barn");
    EXPECT_FALSE(choice.StartFetch);
    EXPECT_EQ(m_loader.FilesAsked, QStringList{path});
}

TEST_F(PictureChoiceTest, ACachedFileThatDoesNotDecodeShowsNothingAndFetchesNothing)
{
    Cache(QStringLiteral("the-barn"), "<html>");
    const auto choice = ChoosePicture(QStringLiteral("the-barn"), m_loader, Art());
    // A cached file that fails to decode ends the search: there is no fallback and no fetch,
    // unlike the case where nothing is cached.
    EXPECT_EQ(choice.Screenshot, std::nullopt);
    EXPECT_FALSE(choice.StartFetch);
}

TEST_F(PictureChoiceTest, WithoutPackagedOrCachedPictureTheFallbackShowsWhileFetching)
{
    const auto choice = ChoosePicture(QStringLiteral("the-barn"), m_loader, Art());
    EXPECT_EQ(choice.Screenshot, Signature + "fallback");
    EXPECT_TRUE(choice.StartFetch);
}

TEST_F(PictureChoiceTest, AnUnsafeIdGetsTheFallbackAndNoFetch)
{
    // "x" is cached so that if the unsafe id were resolved as a path next to the cache, it would
    // find this file; the check below shows that it does not.
    Cache(QStringLiteral("x"), Signature + "x");
    const auto choice = ChoosePicture(QStringLiteral("../Screenshots/x"), m_loader, Art());
    EXPECT_EQ(choice.Screenshot, Signature + "fallback");
    EXPECT_FALSE(choice.StartFetch);
    // The id itself is never looked up, not even among the packaged pictures; only the fallback is
    // requested.
    EXPECT_EQ(m_loader.EmbeddedAsked, QStringList{QStringLiteral("_fallback")});
    EXPECT_TRUE(m_loader.FilesAsked.isEmpty());
}

TEST_F(PictureChoiceTest, AfterAFetchTheDownloadShowsOnlyWhenItDecodes)
{
    // Having no downloaded path and having a download that fails to decode both give no picture.
    EXPECT_EQ(PictureAfterFetch(std::nullopt, m_loader), std::nullopt);
    EXPECT_EQ(PictureAfterFetch(Cache(QStringLiteral("bad"), "<html>"), m_loader), std::nullopt);
    EXPECT_EQ(PictureAfterFetch(Cache(QStringLiteral("good"), Signature + "good"), m_loader), Signature + "good");
}

TEST(PictureId, TheArtIdWinsOverTheProductsOwn)
{
    ProductStatus status;
    status.ProductId = QStringLiteral("the-hall+reverb");
    EXPECT_EQ(PictureId(status), QStringLiteral("the-hall+reverb"));
    status.ArtProductId = QStringLiteral("the-hall");
    EXPECT_EQ(PictureId(status), QStringLiteral("the-hall"));
}

} // namespace
