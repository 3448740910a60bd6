#pragma once

#include "BuildConfig.h"
#include "Services/Common/SiteAddress.h"
#include "Services/Catalog/Catalog.h"
#include "Services/Catalog/CatalogResult.h"
#include "Services/Common/DataFolders.h"
#include "Services/Common/HttpClient.h"

#include <QByteArrayView>
#include <QFuture>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>

namespace Quenmark {

// Obtains the catalog: from the local file named by QUENMARK_CATALOG when that is set, otherwise
// from the site, keeping a copy of every good download and falling back to that copy when the
// site fails. Every outcome is a CatalogResult; only a cancellation by the caller while the site
// is being asked ends otherwise (OperationCanceled).
//
// Copies share one HTTP client and are otherwise immutable, so a running fetch keeps what it
// needs alive even when its owner goes away, and several fetches may run at once.
class CatalogClient {
public:
    explicit CatalogClient(QString siteBase = QString::fromUtf8(Build::SiteBase),
                           std::chrono::milliseconds timeout = std::chrono::seconds(15),
                           QString dataFolder = DataFolders::Default());

    // Runs Get on the thread pool.
    QFuture<CatalogResult> GetAsync(std::stop_token stop = {}) const;
    // The whole fetch, blocking the calling thread.
    CatalogResult Get(std::stop_token stop = {}) const;

    // The local catalog file in force, read anew from QUENMARK_CATALOG at every call.
    static std::optional<QString> LocalOverride();

    // The cached copy with FromCache set and `reason` as the Error; without a catalog when there
    // is no usable copy.
    CatalogResult FallBackToCache(const QString& reason) const;

    // A catalog from UTF-8 text; nothing for text that is not a readable catalog (null included).
    static std::optional<Catalog> Parse(QByteArrayView utf8);

    // Replaces the cached copy with `utf8` as a whole; failures are ignored.
    void TryWriteCache(QByteArrayView utf8) const;

    // The user-facing sentence for a failed request to the site.
    QString Describe(HttpError failure) const;

    QString CatalogUrl() const { return m_site.CatalogUrl(); }
    QString CacheFile() const { return DataFolders::CatalogCacheFile(m_dataFolder); }

    // A larger catalog body counts as a failed request.
    static constexpr qint64 MaxCatalogBytes = qint64(32) * 1024 * 1024;

private:
    CatalogResult FromOverride(const QString& path, std::stop_token stop) const;
    CatalogResult FromSite(std::stop_token stop) const;

    SiteAddress m_site;
    std::chrono::milliseconds m_timeout;
    QString m_dataFolder;
    std::shared_ptr<const HttpClient> m_http;
};

} // namespace Quenmark
