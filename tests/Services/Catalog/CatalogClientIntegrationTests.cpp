// The catalog client against a real nginx that compresses the catalog with gzip and with Brotli.

#include "Services/Catalog/CatalogClient.h"
#include "Support/NginxServer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace Quenmark;
using namespace Quenmark::Testing;
using namespace std::chrono_literals;

namespace {

// A catalog of many similar products: large enough that nginx compresses it.
QByteArray LargeCatalog(int products)
{
    // Opens the root object and the products object; each product appends its own entry, and the
    // return closes both.
    QByteArray json = R"({"schemaVersion": 1, "generated": "2026-12-01", "products": {)";
    for (int i = 0; i < products; ++i) {
        // %1 is the separator: empty for i = 0, a comma after that. So i = 1 yields `,"product-1":
        // {…"bytes": 1}`, and every %2 takes the index.
        json += QStringLiteral(R"(%1"product-%2": {"name": "Product %2", "page": "products/%2",
             "latest": {"win": "1.%2.0"},
             "releases": [{"version": "1.%2.0", "summary": "Release notes of product %2.",
               "artifacts": [{"component": "plugin", "os": "win", "file": "downloads/p%2.exe", "bytes": %2}]}]})")
                    .arg(i ? QStringLiteral(",") : QString())
                    .arg(i)
                    .toUtf8();
    }
    return json + "}}";
}

TEST(CatalogClientIntegration, ReadsTheCatalogFromNginxInGzipAndBrotli)
{
    // Skips rather than fails on machines without nginx or its Brotli filter.
    if (const auto reason = NginxServer::Unavailable())
        GTEST_SKIP() << reason->toStdString();
    if (NginxServer::BrotliModule().isEmpty())
        GTEST_SKIP() << "nginx's Brotli filter is not installed (Debian: libnginx-mod-http-brotli-filter)";

    QTemporaryDir site;
    // 200 entries put the file far above the 256-byte minimum set below, so both filters compress
    // it.
    const QByteArray catalog = LargeCatalog(200);
    {
        QFile file(site.filePath(QStringLiteral("catalog.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(catalog);
    }
    // One location per encoding, so each fetch can only be served one way.
    const NginxServer nginx(site.path(), QStringLiteral(R"(
        gzip_types application/json;
        gzip_min_length 256;
        brotli_types application/json;
        brotli_min_length 256;
        location /gzip/ { alias %1/; gzip on; brotli off; }
        location /br/ { alias %1/; gzip off; brotli on; }
    )")
                                                  .arg(site.path()));
    ASSERT_TRUE(nginx.IsRunning()) << nginx.Failure().toStdString();

    for (const char* encoding : {"gzip", "br"}) {
        SCOPED_TRACE(encoding);
        QTemporaryDir data;
        // The encoding name picks the nginx location, for example …/gzip/catalog.json.
        const CatalogClient client(QString::fromStdString(nginx.BaseUrl() + encoding + "/"), 10s, data.path());
        // A fresh data folder for each encoding, so the cache file checked below can only come
        // from this fetch.
        const CatalogResult result = client.GetAsync().result();
        EXPECT_FALSE(result.Error) << result.Error->toStdString();
        ASSERT_TRUE(result.Catalog);
        EXPECT_FALSE(result.FromCache);
        EXPECT_EQ(result.Catalog->Products.size(), 200u);
        const Product* last = result.Catalog->Products.Find(QStringLiteral("product-199"));
        ASSERT_TRUE(last);
        EXPECT_EQ(last->Name, QStringLiteral("Product 199"));
        QFile cache(data.filePath(QStringLiteral("catalog.json")));
        ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
        // The cache must hold the decompressed bytes, identical to the file on disk, not the
        // compressed body.
        EXPECT_EQ(cache.readAll(), catalog); // decoded, verbatim
    }

    // nginx's own record of what it sent.
    const QStringList log = nginx.AccessLog(2);
    EXPECT_TRUE(log.contains(QStringLiteral("/gzip/catalog.json 200 gzip"))) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("/br/catalog.json 200 br"))) << log.join('\n').toStdString();
}

} // namespace
