// The report's fetch paths in-process: no site and no cache, and the offline note over a cached copy.

#include "Services/Catalog/CatalogClient.h"
#include "Support/LoopbackServer.h"
#include "App/StatusReport.h"
#include "Support/TestSandbox.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <chrono>
#include <new>
#include <stdexcept>

namespace Quenmark {
namespace {

using namespace std::chrono_literals;

struct Captured {
    QByteArray Out;
    QByteArray Err;
    int ExitCode = -1;
};

Captured RunReport(const QString& dataFolder, bool simulateMac)
{
    const QString site = QStringLiteral("http://127.0.0.1:%1/").arg(Testing::ClosedLoopbackPort());
    const CatalogClient client(site, 5s, dataFolder);
    Captured captured;
    captured.ExitCode = StatusReport::RunAsync(
                            client, simulateMac, [&](QByteArrayView text) { captured.Out += text.toByteArray(); },
                            [&](QByteArrayView text) { captured.Err += text.toByteArray(); })
                            .result();
    return captured;
}

TEST(StatusReport, NoSiteAndNoCacheIsExitCodeOneWithTheReason)
{
    QTemporaryDir data;
    const Captured run = RunReport(data.path(), false);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Out, QByteArray());
    EXPECT_EQ(run.Err, QByteArray("catalog: No connection to 127.0.0.1\n"));
}

TEST(StatusReport, OfflineNoteCarriesTheCacheTimeInUtc)
{
    QTemporaryDir data;
    QFile cache(data.filePath(QStringLiteral("catalog.json")));
    ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
    cache.write(R"({"products":{"b":{"name":"B"},"a":{"name":"A","latest":{"win":"1.0"}}}})");
    cache.close();
    ASSERT_TRUE(cache.open(QIODevice::ReadWrite));
    ASSERT_TRUE(cache.setFileTime(QDateTime(QDate(2026, 12, 1), QTime(8, 30, 5), QTimeZone::utc()),
                                  QFileDevice::FileModificationTime));
    cache.close();

    const Captured plain = RunReport(data.path(), false);
    EXPECT_EQ(plain.ExitCode, 0);
    EXPECT_TRUE(plain.Err.isEmpty());
    EXPECT_EQ(plain.Out.toStdString(),
              "(offline \u2014 last check 2026-12-01 08:30:05Z): No connection to 127.0.0.1\n"
              "\n"
              "A                          \u2014                      -> 1.0      [not detectable]\n"
              "B                          \u2014                      ->          [not detectable]\n");

    const Captured mac = RunReport(data.path(), true);
    EXPECT_EQ(mac.ExitCode, 0);
    EXPECT_TRUE(mac.Out.startsWith("(offline \u2014 last check 2026-12-01 08:30:05Z): No connection to 127.0.0.1\n\n"
                                   "(--sim-mac: reporting as macOS, detection skipped)\n\n"));
}

TEST(StatusReport, AFailureWhilePrintingEndsWithOneLineAndExitCodeOne)
{
    QTemporaryDir data;
    QFile cache(data.filePath(QStringLiteral("catalog.json")));
    ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
    cache.write(R"({"products":{"a":{"name":"A"}}})");
    cache.close();

    struct Case {
        const char* what;
        void (*fail)();
        QByteArray expected;
    } const cases[] = {
        {"out of memory", [] { throw std::bad_alloc(); }, "report: out of memory\n"},
        {"another failure", [] { throw std::runtime_error("the disk went away"); }, "report: the disk went away\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString site = QStringLiteral("http://127.0.0.1:%1/").arg(Testing::ClosedLoopbackPort());
        QByteArray err;
        const int code = StatusReport::RunAsync(CatalogClient(site, 5s, data.path()), false,
                                                [&](QByteArrayView) { c.fail(); },
                                                [&](QByteArrayView text) { err += text.toByteArray(); })
                             .result();
        EXPECT_EQ(code, 1);
        EXPECT_EQ(err, c.expected);
    }
}

// Two catalog faults that changed what the report shows: a "latest" entry without a value read
// as the empty version (no available version, no installer), and a U+FEFF that starts a product
// id or a version was dropped (two products merged into one; a version "\uFEFF2.0" read as 2.0).
TEST(StatusReport, NullLatestEntryAndLeadingFeffAreShownAsWritten)
{
    const auto catalog = CatalogClient::Parse(R"({"products":{
        "a":{"name":"A","latest":{"win":null},"releases":[{"version":"1.3"}]},
        "b":{"name":"B1"},
        "\ufeffb":{"name":"B2","latest":{"win":"\ufeff2.0"}}}})");
    ASSERT_TRUE(catalog);
    QByteArray out;
    const int code = StatusReport::Print(CatalogResult{std::make_shared<const Catalog>(*catalog), false, std::nullopt, std::nullopt},
                                         false, [&](QByteArrayView text) { out += text.toByteArray(); },
                                         [](QByteArrayView) { FAIL() << "nothing on stderr"; });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out.toStdString(),
              "A                          \u2014                      -> 1.3      [not detectable]\n"
              "B1                         \u2014                      ->          [not detectable]\n"
              "B2                         \u2014                      -> \uFEFF2.0     [not detectable]\n");
}

TEST(StatusReport, NoCatalogAndNoErrorSaysUnavailable)
{
    QByteArray err;
    const int code = StatusReport::Print(CatalogResult{}, false, [](QByteArrayView) { FAIL() << "nothing on stdout"; },
                                         [&](QByteArrayView text) { err += text.toByteArray(); });
    EXPECT_EQ(code, 1);
    EXPECT_EQ(err, QByteArray("catalog: unavailable\n"));
}

} // namespace
} // namespace Quenmark
