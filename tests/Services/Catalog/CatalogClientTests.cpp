// The catalog client against a loopback site, a temporary data folder and local override files.

#include "Services/Catalog/CatalogClient.h"
#include "Support/LoopbackServer.h"
#include "Services/Common/OperationCanceled.h"
#include "Support/RawSocketServer.h"
#include "Support/TestFiles.h"
#include "Support/TestSandbox.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

using namespace Quenmark;
using namespace Quenmark::Testing;
using namespace std::chrono_literals;

namespace {

// The name is pasted in raw, with no JSON escaping, so callers pass only plain text.
std::string CatalogJson(const std::string& name)
{
    return R"({"schemaVersion": 1, "products": {"the-ninefold": {"name": ")" + name + R"("}}})";
}

// The defaults give a plain 200 JSON reply with no content encoding.
CannedResponse Canned(std::string body, int status = 200, ContentEncoding encoding = ContentEncoding::Identity,
                      std::string contentType = "application/json")
{
    CannedResponse canned;
    canned.Status = status;
    canned.Body = std::move(body);
    canned.Encoding = encoding;
    canned.ContentType = std::move(contentType);
    return canned;
}

// Turns a result into one string for comparison; the two placeholders tell "no catalog" apart from
// "catalog without the product".
QString ProductName(const CatalogResult& result)
{
    if (!result.Catalog)
        return QStringLiteral("<no catalog>");
    const Product* product = result.Catalog->Products.Find(QStringLiteral("the-ninefold"));
    return product ? product->Name : QStringLiteral("<no product>");
}

// The data folder sits three levels below the temporary folder and is not made in advance, so a
// fetch that leaves a cache file also made those folders.
class CatalogClientTest : public ::testing::Test {
protected:
    QString DataFolder() const { return m_temp.path() + QStringLiteral("/data/Quenmark/Installer"); }
    QString CacheFile() const { return DataFolder() + QStringLiteral("/catalog.json"); }

    CatalogClient Client(std::chrono::milliseconds timeout = 10s) const
    {
        return CatalogClient(QString::fromStdString(m_server.BaseUrl()), timeout, DataFolder());
    }

    // A cached copy from an earlier run, last written at m_cacheTime.
    void SeedCache(const QByteArray& bytes = QByteArray::fromStdString(CatalogJson("Cached")))
    {
        // WriteFile replaces the contents; reopening is needed because setFileTime only works on
        // an open file.
        WriteFile(CacheFile(), bytes);
        QFile file(CacheFile());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(m_cacheTime, QFileDevice::FileModificationTime));
    }

    void Serve(CannedResponse canned) { m_server.Serve("/catalog.json", std::move(canned)); }

    QTemporaryDir m_temp;
    LoopbackServer m_server;
    // The milliseconds (890) make a refresh time that lost precision fail the comparison.
    const QDateTime m_cacheTime = QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7, 890), Qt::UTC);
};

// For each compression, the cache must hold the body as served before compression, byte for byte.
TEST_F(CatalogClientTest, FreshCatalogInEveryEncodingIsCachedVerbatim)
{
    const std::string body = CatalogJson("The Ninefold");
    for (ContentEncoding encoding : {ContentEncoding::Gzip, ContentEncoding::Deflate, ContentEncoding::Brotli}) {
        SCOPED_TRACE(LoopbackServer::EncodingName(encoding));
        CannedResponse canned;
        canned.Body = body;
        canned.Encoding = encoding;
        Serve(canned);
        // Taken just before the fetch: a fresh result's time must be at or after it and in UTC,
        // unlike a cached result, which reports the file's time.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const CatalogResult result = Client().GetAsync().result();
        EXPECT_EQ(ProductName(result), "The Ninefold");
        EXPECT_FALSE(result.FromCache);
        EXPECT_FALSE(result.Error) << result.Error->toStdString();
        ASSERT_TRUE(result.RefreshedUtc);
        EXPECT_GE(*result.RefreshedUtc, before);
        EXPECT_EQ(result.RefreshedUtc->timeSpec(), Qt::UTC);
        EXPECT_EQ(ReadFile(CacheFile()).toStdString(), body);
    }
}

TEST_F(CatalogClientTest, SiteFailuresShowTheCachedCopy)
{
    struct Case {
        const char* name;
        CannedResponse canned;
        const char* error;
    };
    // A 404 carrying a valid catalog: the body of a failed status must not be used.
    const CannedResponse missing = Canned(CatalogJson("From an error page"), 404);
    const CannedResponse notJson = Canned("<html>maintenance</html>");
    // "null" is valid JSON but no catalog, so it gets the same message as text that does not
    // parse.
    const CannedResponse null = Canned("null");
    // 33 MiB of white space around a valid catalog: cheap on the wire, over the cap decoded.
    const CannedResponse huge = Canned(std::string(33 * 1024 * 1024, ' ') + CatalogJson("Huge"), 200,
                                       ContentEncoding::Gzip);
    // The three kinds of failure map to three messages: a bad status becomes "No connection", a
    // body that does not parse names catalog.json, and going over the size cap becomes "Could not
    // reach".
    const Case cases[] = {
        {"404", missing, "No connection to 127.0.0.1"},
        {"not JSON", notJson, "catalog.json could not be parsed"},
        {"literal null", null, "catalog.json could not be parsed"},
        {"over 32 MiB decoded", huge, "Could not reach 127.0.0.1"},
    };
    const QByteArray cached = QByteArray::fromStdString(CatalogJson("Cached"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeedCache(cached);
        Serve(c.canned);
        const CatalogResult result = Client().GetAsync().result();
        EXPECT_EQ(ProductName(result), "Cached");
        EXPECT_TRUE(result.FromCache);
        EXPECT_EQ(result.RefreshedUtc, std::optional(m_cacheTime));
        EXPECT_EQ(result.Error, std::optional(QString::fromUtf8(c.error)));
        // The site's reply never touches the cache when it is rejected, whatever the reason.
        EXPECT_EQ(ReadFile(CacheFile()), cached); // never replaced by what the site sent
    }
}

// With a 300 ms timeout, a silent server ends as a timeout quickly. A reset and a body shorter
// than announced both count as no connection.
TEST_F(CatalogClientTest, BrokenExchangesAreDescribed)
{
    struct Case {
        BrokenReply reply;
        const char* error;
    };
    const Case cases[] = {
        {BrokenReply::NeverAnswers, "127.0.0.1 took too long to answer"},
        {BrokenReply::Reset, "No connection to 127.0.0.1"},
        {BrokenReply::ShortBody, "No connection to 127.0.0.1"},
    };
    // Seeded once: no case succeeds, so none of them rewrites the cache.
    SeedCache();
    for (const Case& c : cases) {
        RawSocketServer broken(c.reply);
        const CatalogClient client(QString::fromStdString(broken.BaseUrl()), 300ms, DataFolder());
        const CatalogResult result = client.GetAsync().result();
        EXPECT_EQ(result.Error, std::optional(QString::fromUtf8(c.error)));
        EXPECT_TRUE(result.FromCache);
        EXPECT_EQ(ProductName(result), "Cached");
    }
}

// With no site and no cache, the result holds no catalog, is not from the cache, has no time, and
// carries only the reason.
TEST_F(CatalogClientTest, NoSiteAndNoCacheGivesNothingButTheReason)
{
    const CatalogClient client(QStringLiteral("http://127.0.0.1:%1/").arg(ClosedLoopbackPort()), 10s, DataFolder());
    const CatalogResult result = client.GetAsync().result();
    EXPECT_EQ(result, (CatalogResult{nullptr, false, std::nullopt, QStringLiteral("No connection to 127.0.0.1")}));
}

TEST_F(CatalogClientTest, UnusableCachedCopiesAreNoCopy)
{
    const QByteArray full = QByteArray::fromStdString(CatalogJson("Cached"));
    // Half a catalog, an empty file, and a literal null each make FallBackToCache return nothing
    // but the reason it was given.
    const QByteArray cases[] = {full.left(full.size() / 2), QByteArray(), QByteArray("null")};
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toStdString());
        SeedCache(bytes);
        const CatalogResult result = Client().FallBackToCache(QStringLiteral("why"));
        EXPECT_EQ(result, (CatalogResult{nullptr, false, std::nullopt, QStringLiteral("why")}));
    }
    // A folder where the file should be.
    QFile::remove(CacheFile());
    // mkpath on the cache file's path makes a directory named catalog.json.
    QDir().mkpath(CacheFile());
    EXPECT_FALSE(Client().FallBackToCache(QStringLiteral("why")).Catalog);
}

// A UTF-16LE cache file with a byte-order mark must be decoded; the é checks that non-ASCII text
// survives.
TEST_F(CatalogClientTest, CachedCopyWithByteOrderMarkIsRead)
{
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    SeedCache(utf16.encode(QString::fromStdString(CatalogJson("Cach\u00e9"))));
    const CatalogResult result = Client().FallBackToCache(QStringLiteral("offline"));
    EXPECT_EQ(ProductName(result), QStringLiteral("Cach\u00e9"));
    EXPECT_EQ(result.RefreshedUtc, std::optional(m_cacheTime));
}

TEST_F(CatalogClientTest, BodyIsDecodedByItsDeclaredCharset)
{
    const QString name = QStringLiteral("Ch\u00e9rie \u00c5");
    const QString text = QString::fromStdString(CatalogJson("NAME")).replace(QStringLiteral("NAME"), name);
    struct Case {
        std::string contentType;
        QByteArray body;
    };
    QStringEncoder utf16(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom);
    // Latin-1 stores é and Å as one byte each. The quoted "utf-16" relies on its byte-order mark,
    // and a UTF-8 byte-order mark is stripped. A missing or unknown charset falls back to UTF-8.
    const Case cases[] = {
        {"application/json; charset=ISO-8859-1", text.toLatin1()},
        {"application/json; charset=\"utf-16\"", utf16.encode(text)},
        {"application/json", text.toUtf8()},
        {"application/json; charset=utf-8", "\xEF\xBB\xBF" + text.toUtf8()},
        // A name nothing knows: read as UTF-8, JSON's own encoding.
        {"application/json; charset=x-no-such-charset", text.toUtf8()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contentType);
        Serve(Canned(c.body.toStdString(), 200, ContentEncoding::Identity, c.contentType));
        const CatalogResult result = Client().Get();
        EXPECT_EQ(ProductName(result), name);
        // Whatever came over the wire, the cache is normalised to UTF-8 text without a byte-order
        // mark.
        EXPECT_EQ(ReadFile(CacheFile()), text.toUtf8()); // the text as UTF-8, no byte-order mark
    }
}

// A UTF-8 body is passed on as it stands when it is valid; the cache then holds what a decoded
// and re-encoded body would give: no leading byte-order mark, malformed bytes as U+FFFD, and a
// U+FEFF inside the text kept.
TEST_F(CatalogClientTest, Utf8BodiesAreCachedAsTheirText)
{
    struct Case {
        const char* why;
        std::string contentType;
        QByteArray body;
        QString name;
        QByteArray cached;
    };
    const QByteArray before = R"({"products":{"the-ninefold":{"name":")";
    const QByteArray after = R"("}}})";
    // "Ti\xFF" "de" is split so the escape stops at FF; otherwise the hex digits d and e would
    // join it. The last case's three bytes form an encoded surrogate, which UTF-8 forbids: each
    // byte becomes its own U+FFFD, written back as EF BF BD.
    const Case cases[] = {
        {"plain", "application/json", before + "Tide" + after, QStringLiteral("Tide"), before + "Tide" + after},
        {"byte-order mark, charset in capitals", "application/json; charset=UTF-8", "\xEF\xBB\xBF" + before + "Tide" + after,
         QStringLiteral("Tide"), before + "Tide" + after},
        {"U+FEFF inside", "application/json", before + "\xEF\xBB\xBFTide" + after, QStringView(u"\uFEFFTide").toString(),
         before + "\xEF\xBB\xBFTide" + after},
        {"malformed byte", "application/json; charset=utf-8", before + "Ti\xFF" "de" + after, QStringView(u"Ti\uFFFDde").toString(),
         before + "Ti\xEF\xBF\xBD" "de" + after},
        {"encoded surrogate", "application/json", before + "\xED\xA0\x80" + after, QStringView(u"\uFFFD\uFFFD\uFFFD").toString(),
         before + "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" + after},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Serve(Canned(c.body.toStdString(), 200, ContentEncoding::Identity, c.contentType));
        const CatalogResult result = Client().Get();
        EXPECT_EQ(ProductName(result), c.name);
        EXPECT_EQ(ReadFile(CacheFile()), c.cached);
    }
}

// One 301 hop reaches the moved catalog; this first fetch also leaves the cache that the second
// half falls back to.
TEST_F(CatalogClientTest, RedirectsAreFollowedUpToTen)
{
    m_server.Serve("/moved/catalog.json", Canned(CatalogJson("Moved")));
    m_server.Redirect("/catalog.json", "/moved/catalog.json", 301);
    EXPECT_EQ(ProductName(Client().Get()), "Moved");

    // hop 0 sends /catalog.json to /loop1, and hop 10 sends /loop10 to /loop11: eleven redirects,
    // one over the limit.
    for (int hop = 0; hop <= 10; ++hop)
        m_server.Redirect(hop ? "/loop" + std::to_string(hop) : "/catalog.json", "/loop" + std::to_string(hop + 1));
    m_server.Serve("/loop11", Canned(CatalogJson("Too far")));
    const CatalogResult result = Client().Get();
    EXPECT_TRUE(result.FromCache); // the copy the first fetch left
    EXPECT_EQ(ProductName(result), "Moved");
    // Too many redirects are described like any other lost connection, and /loop11 is never
    // requested.
    EXPECT_EQ(result.Error, std::optional(QStringLiteral("No connection to 127.0.0.1")));
    EXPECT_EQ(m_server.HitCount("/loop11"), 0);
}

TEST_F(CatalogClientTest, FreshCatalogSurvivesACacheThatCannotBeWritten)
{
    Serve(Canned(CatalogJson("Fresh")));
    // A data folder below a plain file cannot be created, not even by root.
    WriteFile(m_temp.filePath(QStringLiteral("blocker")), "x");
    // Neither a data folder that cannot be created nor a folder in the cache file's place stops a
    // fresh catalog or adds an error.
    const CatalogClient blocked(QString::fromStdString(m_server.BaseUrl()), 10s,
                                m_temp.filePath(QStringLiteral("blocker/Quenmark/Installer")));
    CatalogResult result = blocked.Get();
    EXPECT_EQ(ProductName(result), "Fresh");
    EXPECT_FALSE(result.Error);

    // A folder in the cache file's place.
    QDir().mkpath(CacheFile());
    result = Client().Get();
    EXPECT_EQ(ProductName(result), "Fresh");
    EXPECT_FALSE(result.Error);
}

TEST_F(CatalogClientTest, CacheIsReplacedWholeWithoutLeftovers)
{
    // 100000 bytes is longer than the new text, so an overwrite in place without truncation would
    // leave a tail behind.
    const QByteArray old = QByteArray(100000, ' ') + "{}";
    SeedCache(old);
    // A second name for the old file shows whether it was overwritten in place or replaced.
    const QString oldCopy = m_temp.filePath(QStringLiteral("old-copy.json"));
    // A hard link: a second name for the same file, which keeps the old contents visible if the
    // file is replaced rather than rewritten.
    ASSERT_EQ(::link(QFile::encodeName(CacheFile()).constData(), QFile::encodeName(oldCopy).constData()), 0);
    const QByteArray text = QByteArray::fromStdString(CatalogJson("New"));
    Client().TryWriteCache(text);
    EXPECT_EQ(ReadFile(CacheFile()), text);
    EXPECT_EQ(ReadFile(oldCopy), old);
    // Only catalog.json is left; no temporary file, hidden or not, remains in the data folder.
    EXPECT_EQ(QDir(DataFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{"catalog.json"});
}

TEST_F(CatalogClientTest, CancellationWhileTheSiteIsAskedEndsTheFuture)
{
    RawSocketServer silent(BrokenReply::NeverAnswers);
    SeedCache();
    // The 120 s timeout ensures only the stop request can end the fetch within the test.
    const CatalogClient client(QString::fromStdString(silent.BaseUrl()), 120s, DataFolder());
    std::stop_source stop;
    const QFuture<CatalogResult> future = client.GetAsync(stop.get_token());
    // Waits until the request has reached the server, so the stop lands while the site is being
    // asked.
    while (silent.Connections() == 0)
        QThread::msleep(5);
    stop.request_stop();
    ASSERT_TRUE(Finishes(future)) << "the fetch ignored its stop token";
    // A stopped fetch throws OperationCanceled from result() instead of falling back to the seeded
    // cache.
    EXPECT_THROW(future.result(), OperationCanceled);
}

TEST_F(CatalogClientTest, DescribeNamesTheSiteHost)
{
    const CatalogClient client(QStringLiteral("https://quenmark.example/"), 10s, DataFolder());
    // Each failure kind maps to one of three messages, each naming the site's host.
    const std::pair<HttpError, const char*> cases[] = {
        {HttpError::NameResolution, "No connection to quenmark.example"},
        {HttpError::NoConnection, "No connection to quenmark.example"},
        {HttpError::Tls, "No connection to quenmark.example"},
        {HttpError::HttpStatus, "No connection to quenmark.example"},
        {HttpError::Timeout, "quenmark.example took too long to answer"},
        {HttpError::TooLarge, "Could not reach quenmark.example"},
        {HttpError::Other, "Could not reach quenmark.example"},
    };
    for (const auto& [failure, message] : cases)
        EXPECT_EQ(client.Describe(failure), QString::fromUtf8(message)) << int(failure);
}

TEST(CatalogClientOverride, ValueNamesAPathOrAFileUri)
{
    // Unset, empty, and white-space-only values mean no override. Other values are kept as they
    // stand. A well-formed file: URI, with its scheme in any case, is percent-decoded, %2F
    // included. Anything else is taken as a path.
    const std::pair<std::optional<QByteArray>, std::optional<QString>> cases[] = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {" \t\n", std::nullopt},
        {"/srv/catalog.json", "/srv/catalog.json"},
        {" /srv/catalog.json", " /srv/catalog.json"}, // kept as it stands
        {"file:///srv/My%20Catalogs/catalog.json", "/srv/My Catalogs/catalog.json"},
        {"FiLe:///srv/x%2Fy.json", "/srv/x/y.json"},
        {"file:///srv/a b.json", "file:///srv/a b.json"}, // not a well-formed URI: the value itself
        {"filed.json", "filed.json"},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value.value_or("<unset>").toStdString());
        ScopedEnv env("QUENMARK_CATALOG", value);
        EXPECT_EQ(CatalogClient::LocalOverride(), expected);
    }
}

TEST_F(CatalogClientTest, OverrideFileReplacesSiteAndCache)
{
    const QString folder = m_temp.filePath(QStringLiteral("My Catalogs"));
    const QString good = folder + QStringLiteral("/good.json");
    const QString null = folder + QStringLiteral("/null.json");
    const QString utf16 = folder + QStringLiteral("/utf16.json");
    const QString missing = folder + QStringLiteral("/missing.json");
    WriteFile(good, QByteArray::fromStdString(CatalogJson("Local")));
    WriteFile(null, "null");
    QStringEncoder encoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    WriteFile(utf16, encoder.encode(QString::fromStdString(CatalogJson("Lok\u00e1l"))));
    const QByteArray goodUri = QUrl::fromLocalFile(good).toEncoded();
    // Makes sure the URI case really needs percent-decoding.
    ASSERT_TRUE(goodUri.contains("My%20Catalogs"));
    SeedCache();
    Serve(Canned(CatalogJson("Site")));

    struct Case {
        QByteArray value;
        QString name;                 // of the catalog read, or empty for none
        std::optional<QString> error; // whole message
        QString errorStart;           // or its beginning
    };
    const Case cases[] = {
        {good.toUtf8(), "Local", std::nullopt, {}},
        {goodUri, "Local", std::nullopt, {}},
        {utf16.toUtf8(), QStringLiteral("Lok\u00e1l"), std::nullopt, {}},
        {null.toUtf8(), {}, null + " is not valid catalog JSON", {}},
        {missing.toUtf8(), {}, std::nullopt, missing + ": "},
        {folder.toUtf8(), {}, std::nullopt, folder + ": "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        ScopedEnv env("QUENMARK_CATALOG", c.value);
        // Even a failed override is never answered from the cache.
        const CatalogResult result = Client().GetAsync().result();
        EXPECT_FALSE(result.FromCache);
        if (!c.name.isEmpty()) {
            EXPECT_EQ(ProductName(result), c.name);
            EXPECT_TRUE(result.RefreshedUtc);
            EXPECT_FALSE(result.Error);
        } else {
            EXPECT_FALSE(result.Catalog);
            EXPECT_FALSE(result.RefreshedUtc);
            ASSERT_TRUE(result.Error);
            if (c.error)
                EXPECT_EQ(*result.Error, *c.error);
            else
                EXPECT_TRUE(result.Error->startsWith(c.errorStart)) << result.Error->toStdString();
            // The message must say more than its prefix. For the null case the prefix is empty, so
            // this only checks that the message is not empty.
            EXPECT_GT(result.Error->size(), c.errorStart.size());
        }
    }
    // With any override set, the site is never asked and the cache is left as seeded.
    EXPECT_EQ(m_server.HitCount("/catalog.json"), 0);
    EXPECT_EQ(ReadFile(CacheFile()), QByteArray::fromStdString(CatalogJson("Cached")));

    // White space only: the site is asked.
    ScopedEnv blank("QUENMARK_CATALOG", QByteArray("  "));
    // A blank override is ignored, and the site is asked exactly once.
    EXPECT_EQ(ProductName(Client().Get()), "Site");
    EXPECT_EQ(m_server.HitCount("/catalog.json"), 1);
}

TEST_F(CatalogClientTest, CancellationWhileReadingTheOverrideIsAReadFailure)
{
    const QString path = m_temp.filePath(QStringLiteral("local.json"));
    WriteFile(path, QByteArray::fromStdString(CatalogJson("Local")));
    ScopedEnv env("QUENMARK_CATALOG", path.toUtf8());
    std::stop_source stop;
    stop.request_stop();
    // Stopping before the read begins is reported as an error naming the path, not as the
    // exception a stopped site fetch throws.
    const CatalogResult result = Client().GetAsync(stop.get_token()).result();
    EXPECT_FALSE(result.Catalog);
    ASSERT_TRUE(result.Error);
    EXPECT_TRUE(result.Error->startsWith(path + ": ")) << result.Error->toStdString();
}

} // namespace
