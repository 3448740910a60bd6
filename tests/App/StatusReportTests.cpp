// The report's fetch paths in-process: no site and no cache, and the offline note over a cached copy.

#include "Services/Catalog/CatalogClient.h"
#include "Support/LoopbackServer.h"
#include "App/StatusReport.h"
#include "Support/TestSandbox.h"
#include "Support/TestFiles.h"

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

// The text each stream received, appended call by call in order, and the exit code the run
// returned.
struct Captured {
    QByteArray Out;
    QByteArray Err;
    int ExitCode = -1;
};

// Runs the report against a site on the port ClosedLoopbackPort gives, so every fetch fails with
// "No connection" and the outcome rests only on what is cached in dataFolder. .result() blocks
// until the asynchronous run ends. Both sinks append to captured by reference, so captured must
// outlive the run, which the blocking call ensures.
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

// An empty data folder has no cached catalog to fall back on, so the failed fetch ends the run.
// The result is nothing on stdout, one "catalog: " line on stderr carrying the connection error,
// and exit code 1.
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
    // The products are written b before a, yet the expected rows print A before B. B has no
    // "latest" entry, so its version column after the arrow stays blank.
    cache.write(R"({"products":{"b":{"name":"B"},"a":{"name":"A","latest":{"win":"1.0"}}}})");
    cache.close();
    // The cache is reopened because setFileTime needs an open file. The time is given in UTC so
    // that the note's "Z" stamp does not depend on the machine's zone.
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

    // With simulateMac the offline note still comes first, with its own blank line, and the
    // sim-mac note follows it. Only that prefix of the output is compared.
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

    // Each case throws from the stdout sink, as if writing had failed. Both exception kinds must
    // end as one "report: " line on stderr with exit code 1. bad_alloc gets a fixed text, while
    // the other exception carries its what() message.
    struct Case {
        const char* what;
        // Each case uses a lambda with no captures, so it converts to this plain function pointer.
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
        // The CatalogClient here is a temporary that lives until the end of the full expression,
        // so it outlasts the blocking result() call.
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
    // Print works on a CatalogResult as given, with no fetch at all. The stderr sink fails the
    // test if it is called.
    const int code = StatusReport::Print(CatalogResult{std::make_shared<const Catalog>(*catalog), false, std::nullopt, std::nullopt},
                                         false, [&](QByteArrayView text) { out += text.toByteArray(); },
                                         [](QByteArrayView) { FAIL() << "nothing on stderr"; });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out.toStdString(),
              "A                          \u2014                      -> 1.3      [not detectable]\n"
              "B1                         \u2014                      ->          [not detectable]\n"
              "B2                         \u2014                      -> \uFEFF2.0     [not detectable]\n");
}

// A default CatalogResult holds neither a catalog nor an error. Print still names a reason,
// "unavailable", on stderr and returns 1.
TEST(StatusReport, NoCatalogAndNoErrorSaysUnavailable)
{
    QByteArray err;
    const int code = StatusReport::Print(CatalogResult{}, false, [](QByteArrayView) { FAIL() << "nothing on stdout"; },
                                         [&](QByteArrayView text) { err += text.toByteArray(); });
    EXPECT_EQ(code, 1);
    EXPECT_EQ(err, QByteArray("catalog: unavailable\n"));
}

// An update the user skipped in the window reads "[update skipped]", like every status, until a
// newer version than the skipped one is published; the settings are only read.
TEST(StatusReport, ASkippedUpdateIsMarkedUntilANewerOneComes)
{
    QTemporaryDir data;
    // The detector finds the registry through WINEPREFIX, so both products' entries come from this
    // temporary prefix.
    Testing::ScopedEnv env("WINEPREFIX", data.filePath(QStringLiteral("prefix")).toUtf8());
    ASSERT_TRUE(QDir(data.path()).mkpath(QStringLiteral("prefix")));
    QFile reg(data.filePath(QStringLiteral("prefix/system.reg")));
    ASSERT_TRUE(reg.open(QIODevice::WriteOnly));
    // hall and porch each register DisplayVersion 1.0.0 under an "_is1" uninstall key, matching
    // the appIds the catalog names. Both are therefore detected as installed at 1.0.0.
    for (const char* id : {"hall", "porch"})
        reg.write(QByteArray("[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\") + id
                  + "_is1] 1797499022\n\"DisplayVersion\"=\"1.0.0\"\n\n");
    reg.close();
    // Only hall has a skipped version, 1.2.0. porch, which has the same latest version, shows what
    // an unskipped product reads. These exact bytes are compared with the file at the end.
    const QByteArray settings = R"({"filter":"All","view":"Cards","knownProducts":[],"macTargetRoot":null,"macIncludeAax":null,"skippedVersions":{"hall":"1.2.0"}})";
    QFile file(data.filePath(QStringLiteral("settings.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(settings);
    file.close();

    // Prints a catalog whose hall latest and release version are both hallLatest, with the skipped
    // versions loaded from settings.json. Output on stderr is ignored here.
    const auto report = [&](const char* hallLatest) {
        const auto catalog = CatalogClient::Parse(QByteArray(R"({"products":{
            "hall":{"name":"The Hall","install":{"win":{"appId":"hall"}},"latest":{"win":")") + hallLatest + R"("},
                    "releases":[{"version":")" + hallLatest + R"(","summary":"Rooms.","artifacts":[{"os":"win"}]}]},
            "porch":{"name":"The Porch","install":{"win":{"appId":"porch"}},"latest":{"win":"1.2.0"}}}})");
        EXPECT_TRUE(catalog);
        QByteArray out;
        StatusReport::Print(CatalogResult{std::make_shared<const Catalog>(*catalog), false, std::nullopt, std::nullopt}, false,
                            [&](QByteArrayView text) { out += text.toByteArray(); }, [](QByteArrayView) {},
                            SettingsStore(data.path()).Load().SkippedVersions);
        return out.toStdString();
    };
    // With hall's latest equal to the skipped 1.2.0, hall reads "[update skipped]" while porch,
    // going from 1.0.0 to 1.2.0, reads "[update available]". The release has no date, so the four
    // spaces after the version and the two after the empty date run together as six.
    EXPECT_EQ(report("1.2.0"),
              "The Hall                   1.0.0                  -> 1.2.0    [update skipped]\n"
              "    1.2.0      Rooms.\n"
              "    ! Safe to update \u2014 this won't change how your existing projects sound.\n"
              "The Porch                  1.0.0                  -> 1.2.0    [update available]\n"
              "    ! Safe to update \u2014 this won't change how your existing projects sound.\n");
    // 81 is the length of hall's row including its newline: a 26-wide name, a space, the 23-wide
    // installed column, "-> ", the 9-wide version, an 18-character status and "\n". Once 1.3.0,
    // newer than the skipped version, is published, the row reads "[update available]" again.
    EXPECT_EQ(report("1.3.0").substr(0, 81), "The Hall                   1.0.0                  -> 1.3.0    [update available]\n");

    // Through the fetch as the program runs it: the settings beside the cached catalog are read,
    // and left as they were.
    QFile cache(data.filePath(QStringLiteral("catalog.json")));
    ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
    cache.write(R"({"products":{"hall":{"name":"The Hall","install":{"win":{"appId":"hall"}},"latest":{"win":"1.2.0"}}}})");
    cache.close();
    // This run goes through RunAsync with a SettingsStore, as the program does. The fetch fails on
    // the closed port, the cached catalog is reported, and hall's skip still applies.
    const CatalogClient client(QStringLiteral("http://127.0.0.1:%1/").arg(Testing::ClosedLoopbackPort()), 5s, data.path());
    QByteArray out;
    EXPECT_EQ(StatusReport::RunAsync(client, false, [&](QByteArrayView text) { out += text.toByteArray(); },
                                     [](QByteArrayView) {}, SettingsStore(data.path()))
                  .result(),
              0);
    EXPECT_TRUE(out.contains("1.0.0                  -> 1.2.0    [update skipped]\n")) << out.toStdString();
    // The settings file is byte for byte as written, so the run only read it.
    EXPECT_EQ(Testing::ReadFile(file.fileName()), settings);
}

} // namespace
} // namespace Quenmark
