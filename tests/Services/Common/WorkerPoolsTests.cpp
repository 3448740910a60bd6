// A refresh builds hundreds of rows at once, each of which may start a picture download. Those
// downloads must never hold up the catalog fetch of the next refresh.

#include "Services/Catalog/CatalogClient.h"
#include "Services/Pictures/ProductArtService.h"
#include "Support/LoopbackServer.h"
#include "Support/TestFiles.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QThread>

#include <atomic>

using namespace Quenmark;
using namespace Quenmark::Testing;
using namespace std::chrono_literals;

TEST(WorkerPools, PictureDownloadsDoNotHoldUpTheCatalog)
{
    QTemporaryDir data;
    // A picture site that answers nothing until the test lets it.
    LoopbackServer pictures;
    std::atomic<bool> release = false;
    // More downloads than the machine has threads for the whole pool.
    const int count = 2 * QThread::idealThreadCount() + 8;
    for (int i = 0; i < count; ++i) {
        pictures.Handle("/images/picture-" + std::to_string(i) + ".png", [&](const RecordedRequest&) {
            while (!release && pictures.Pause(10ms)) {
            }
            CannedResponse missing;
            missing.Status = 404;
            missing.ContentType.clear();
            return missing;
        });
    }
    LoopbackServer site;
    CannedResponse catalog;
    catalog.Body = R"({"products": {"the-ninefold": {"name": "The Ninefold"}}})";
    site.Serve("/catalog.json", catalog);

    const ProductArtService art(QString::fromStdString(pictures.BaseUrl()), 20s, data.path());
    QList<QFuture<std::optional<QString>>> fetches;
    for (int i = 0; i < count; ++i)
        fetches.append(art.FetchAsync(QStringLiteral("picture-%1").arg(i)));

    const CatalogClient client(QString::fromStdString(site.BaseUrl()), 10s, data.path());
    const QFuture<CatalogResult> refresh = client.GetAsync();
    const bool finished = Finishes(refresh);
    release = true;
    ASSERT_TRUE(finished) << "the catalog waited behind the picture downloads";
    EXPECT_TRUE(refresh.result().Catalog);
    for (const auto& fetch : fetches)
        EXPECT_TRUE(Finishes(fetch));
}
