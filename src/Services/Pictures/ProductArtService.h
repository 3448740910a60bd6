#pragma once

#include "BuildConfig.h"
#include "Services/Common/DataFolders.h"
#include "Services/Common/HttpClient.h"
#include "Services/Common/SiteAddress.h"

#include <QFuture>
#include <QString>
#include <QStringView>

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>

namespace Quenmark {

// Product pictures from the site, cached as "<id>.png" in the data folder's "Screenshots" folder.
// The cache has no index and no expiry: a file, once written, is used on every later start.
//
// Pictures are cosmetic, so every failure ends silently as "no picture": an id that is not one
// plain file-name component (it would name a file elsewhere; no request is made for it), a status
// outside 200-299, a body over MaxPictureBytes, a time-out over the whole transfer, a folder or
// file that cannot be written, a cancellation. The content is cached as the site sent it,
// unexamined; whether it decodes is the viewer's business.
//
// The file is replaced atomically, so two rows fetching the same id at once, or a crash mid-write,
// never leave half a picture in the cache. Copies share one HTTP client; many fetches may run at
// once.
class ProductArtService {
public:
    explicit ProductArtService(QString siteBase = QString::fromUtf8(Build::SiteBase),
                               std::chrono::milliseconds timeout = DefaultTimeout,
                               QString dataFolder = DataFolders::Default());

    // The cached picture of `id` when that file exists; nothing otherwise, and nothing for an id
    // that is not a plain file-name component.
    std::optional<QString> CachedPath(QStringView id) const;

    // Runs Fetch on the thread pool.
    QFuture<std::optional<QString>> FetchAsync(const QString& id, std::stop_token stop = {}) const;
    // Downloads the picture of `id` into the cache, blocking the calling thread: the cached file's
    // path, or nothing when anything failed (a cancellation by `stop` included).
    std::optional<QString> Fetch(const QString& id, std::stop_token stop = {}) const;

    QString CacheFolder() const { return DataFolders::ScreenshotsFolder(m_dataFolder); }

    static constexpr std::chrono::milliseconds DefaultTimeout{20000}; // the whole transfer
    static constexpr qint64 MaxPictureBytes = qint64(16) * 1024 * 1024; // decoded bytes

private:
    SiteAddress m_site;
    std::chrono::milliseconds m_timeout;
    QString m_dataFolder;
    std::shared_ptr<const HttpClient> m_http;
};

} // namespace Quenmark
