// The demo site as the window uses it, without the window: its catalog fetched from nginx, the
// statuses of its add-ons and of the program's own update, one demo product installed through its
// installer and uninstalled through the command it registered (under Wine, in the demo's seeded
// prefix), and the product published with a wrong digest refused. The site and the prefix are
// made by scripts/demo-site.sh in a temporary folder, with this build's QuenmarkArtifact.

#include "Services/Catalog/CatalogClient.h"
#include "Services/Installing/ProductInstaller.h"
#include "Services/Status/InstallDetector.h"
#include "Services/Status/StatusCalculator.h"

#include "Support/NginxServer.h"
#include "Support/QtPrinters.h"
#include "Support/TestSandbox.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

using namespace Quenmark;
using namespace Quenmark::Testing;

namespace {

// The script is run with bash and a step name, "site" or "prefix".
const QString Script = QStringLiteral(QUENMARK_FIXTURES_DIR "/../../scripts/demo-site.sh");

// Uses the wineserver on PATH, or a fixed path when there is none. It serves only to stop the
// prefix's processes at teardown.
QString WineServer()
{
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("wineserver"));
    return onPath.isEmpty() ? QStringLiteral("/usr/lib/wine/wineserver64") : onPath;
}

// What the whole suite shares: making a prefix takes half a minute.
struct DemoSite {
    QTemporaryDir dir;
    ScopedEnv env;
    // Set only once both script steps have succeeded. Base() dereferences it, so it is reached
    // only from tests that passed SetUp.
    std::unique_ptr<NginxServer> server;
    std::shared_ptr<const Catalog> catalog;
    // SetUp skips every test when this is set, and fails every test when failure is set. When both
    // are empty, server and catalog are both present.
    QString skipped; // a tool this machine lacks
    QString failure; // with every tool present, the site or the prefix could not be made
};

class DemoSiteTest : public ::testing::Test {
protected:
    // Runs once for the whole suite. Each check or step that goes wrong sets one of skipped or
    // failure and returns at once, so at most one reason is ever recorded.
    static void SetUpTestSuite()
    {
        // Allocated once and kept in the static until TearDownTestSuite deletes it.
        s_site = new DemoSite;
        DemoSite& site = *s_site;
        if (QStandardPaths::findExecutable(QStringLiteral("x86_64-w64-mingw32-g++")).isEmpty()) {
            site.skipped = QStringLiteral("x86_64-w64-mingw32-g++ is not installed; it builds the demo installers");
            return;
        }
        if (QStandardPaths::findExecutable(QStringLiteral("wine")).isEmpty()) {
            site.skipped = QStringLiteral("Wine is not installed");
            return;
        }
        if (const auto reason = NginxServer::Unavailable()) {
            site.skipped = *reason;
            return;
        }
        const QString demo = site.dir.path() + QStringLiteral("/demo");
        // Everything the script makes goes under the temporary folder. WINEPREFIX points at the
        // prefix that the "prefix" step seeds.
        site.env.Set("QUENMARK_DEMO_DIR", demo.toUtf8());
        site.env.Set("QUENMARK_ARTIFACT_TOOL", QByteArray(QUENMARK_ARTIFACT_TOOL_PATH));
        site.env.Set("WINEPREFIX", (demo + QStringLiteral("/prefix")).toUtf8());
        site.env.Set("WINEDEBUG", QByteArray("-all"));
        // WINEDEBUG=-all turns off Wine's debug channels. Setting an override with an empty value
        // disables mscoree and mshtml.
        site.env.Set("WINEDLLOVERRIDES", QByteArray("mscoree,mshtml="));
        site.env.Set("DISPLAY", std::nullopt);
        site.env.Set("WAYLAND_DISPLAY", std::nullopt);
        site.env.Set("WINE", std::nullopt);
        // The steps run in order, site and then prefix. Merging the two channels lets the tail of
        // all output go into the message.
        for (const QString& step : {QStringLiteral("site"), QStringLiteral("prefix")}) {
            QProcess script;
            script.setProcessChannelMode(QProcess::MergedChannels);
            script.start(QStringLiteral("bash"), {Script, step});
            // The time limit is ten minutes. A timeout or a crash counts as not finished.
            const bool finished = script.waitForFinished(600000) && script.exitStatus() == QProcess::NormalExit;
            // Exit code 4 means Wine could not start on this machine, which skips the tests rather
            // than failing them. The last 400 characters of output are kept as the reason.
            if (finished && script.exitCode() == 4) {
                site.skipped = QStringLiteral("Wine cannot start here: ") + QString::fromLocal8Bit(script.readAll()).right(400);
                return;
            }
            if (!finished || script.exitCode() != 0) {
                site.failure = QStringLiteral("demo-site.sh %1 failed: %2").arg(step, QString::fromLocal8Bit(script.readAll()).right(800));
                return;
            }
        }
        // The catalog the site publishes once the window has shown it: every product.
        QFile::copy(demo + QStringLiteral("/catalogs/full.json"), demo + QStringLiteral("/site/catalog.json"));
        site.server = std::make_unique<NginxServer>(demo + QStringLiteral("/site"));
        if (!site.server->IsRunning()) {
            site.failure = site.server->Failure();
            return;
        }
        // The fetch allows 15 seconds and keeps its cache under data. When it fails, Catalog is
        // null and the error text, if any, becomes the failure.
        const CatalogResult result = CatalogClient(Base(), std::chrono::seconds(15), site.dir.path() + QStringLiteral("/data")).Get();
        site.catalog = result.Catalog;
        if (!site.catalog)
            site.failure = QStringLiteral("the demo catalog could not be fetched: ") + result.Error.value_or(QString());
    }

    static void TearDownTestSuite()
    {
        // Runs while the environment still holds the demo's WINEPREFIX, because s_site, and its
        // env with it, is only deleted afterwards.
        QProcess::execute(WineServer(), {QStringLiteral("-k")}); // nothing of the prefix keeps running
        delete s_site;
        s_site = nullptr;
    }

    // Runs before each test: it skips when a tool is missing and fails when setup broke. Past this
    // point the helpers below always have a server and a catalog.
    void SetUp() override
    {
        if (!s_site->skipped.isEmpty())
            GTEST_SKIP() << s_site->skipped.toStdString();
        ASSERT_TRUE(s_site->failure.isEmpty()) << s_site->failure.toStdString();
    }

    static QString Base() { return QString::fromStdString(s_site->server->BaseUrl()); }
    // Throws rather than returning null, so a product missing from the demo fails the test with
    // its id.
    static const Product& Find(const QString& id)
    {
        const Product* product = s_site->catalog->Products.Find(id);
        if (!product)
            throw std::runtime_error("the demo catalog has no " + id.toStdString());
        return *product;
    }
    // A new installer on each call, downloading into Downloads under the suite's folder. The
    // wrong-digest test inspects that folder afterwards.
    static ProductInstaller Installer()
    {
        return ProductInstaller(Base(), s_site->dir.path() + QStringLiteral("/Downloads"));
    }
    // A new detector each time: it reads the prefix's registry files once.
    static ProductStatus Status(const QString& id)
    {
        return StatusCalculator(Base()).Compute(id, Find(id), InstallDetector().Detect(Find(id)));
    }
    // Uses the product's first add-on, so the product must have at least one. The add-on's status
    // is computed from the add-on's own detection together with its product's detection.
    static ProductStatus AddOnStatus(const QString& id)
    {
        const Product& product = Find(id);
        const AddOnDef& addOn = product.AddOns->front();
        const InstallDetector detector;
        const AddOnInstall installed = detector.DetectAddOn(addOn);
        return StatusCalculator(Base()).ComputeAddOn(id, product, addOn, detector.Detect(product), installed.Version,
                                                      installed.UninstallCommand);
    }

    static DemoSite* s_site;
};

// Null until SetUpTestSuite runs, and null again after teardown.
DemoSite* DemoSiteTest::s_site = nullptr;

TEST_F(DemoSiteTest, AddOnsShowWhetherTheirProductIsInstalled)
{
    // The Hall is installed in the demo's prefix, The Rafters is not.
    const ProductStatus pickup = AddOnStatus(QStringLiteral("the-hall"));
    EXPECT_EQ(pickup.StatusText, QStringLiteral("not installed"));
    ASSERT_TRUE(pickup.DownloadArtifact);
    EXPECT_EQ(pickup.DownloadArtifact->File, QStringLiteral("downloads/hall/TheHallPickup-3.2.0-win.exe"));
    EXPECT_EQ(AddOnStatus(QStringLiteral("the-rafters")).StatusText, QStringLiteral("install The Rafters first"));
}

TEST_F(DemoSiteTest, TheProgramOffersItsOwnUpdate)
{
    // The program's own product, with this build's version given as the installed one. A status
    // with a download is expected, and that file must exist under the site's folder.
    const std::optional<ProductStatus> self =
        StatusCalculator(Base()).ComputeSelf(SelfProductId.toString(), Find(SelfProductId.toString()), QString::fromUtf8(Build::Version));
    ASSERT_TRUE(self);
    ASSERT_TRUE(self->DownloadArtifact);
    EXPECT_TRUE(QFile::exists(s_site->dir.path() + QStringLiteral("/demo/site/") + self->DownloadArtifact->File));
}

TEST_F(DemoSiteTest, AProductInstallsAndUninstallsThroughItsOwnInstaller)
{
    const QString rafters = QStringLiteral("the-rafters");
    // All tests share one prefix. The uninstall at the end restores it, which the add-on test's
    // "install The Rafters first" relies on, whichever test runs first.
    const ProductStatus before = Status(rafters);
    ASSERT_EQ(before.StatusText, QStringLiteral("not installed"));
    ASSERT_TRUE(before.DownloadArtifact);

    std::vector<QString> reports;
    // Keeps every progress message; only the last one is checked, the hand-off to the installer's
    // own prompts.
    const auto sink = [&](const InstallProgress& progress) { reports.push_back(progress.Message); };
    EXPECT_EQ(Installer().RunAsync(rafters, *before.DownloadArtifact, sink, {}).result(), InstallOutcome::Succeeded());
    EXPECT_EQ(reports.back(), QStringLiteral("Installer is running \u2014 follow its prompts."));

    // The entry and the bundle's module information both name the version.
    const DetectedInstall installed = InstallDetector().Detect(Find(rafters));
    EXPECT_EQ(installed.State, InstallState::Installed);
    EXPECT_EQ(installed.RegistryVersion, QStringLiteral("1.0.0"));
    EXPECT_EQ(installed.BundleVersion, QStringLiteral("1.0.0"));
    const ProductStatus after = Status(rafters);
    EXPECT_EQ(after.StatusText, QStringLiteral("up to date"));
    EXPECT_EQ(AddOnStatus(rafters).StatusText, QStringLiteral("not installed"));
    ASSERT_TRUE(after.UninstallCommand);
    // The command the product's installer registered, which UninstallAsync then runs.
    EXPECT_EQ(*after.UninstallCommand, QStringLiteral(R"("C:\Program Files\Quenmark\QuenmarkRafters\unins000.exe" /SILENT)"));

    EXPECT_EQ(Installer().UninstallAsync(*after.UninstallCommand, sink, {}).result(), InstallOutcome::Succeeded());
    const DetectedInstall removed = InstallDetector().Detect(Find(rafters));
    EXPECT_EQ(removed.State, InstallState::NotInstalled);
    // An empty BundleVersion shows that the bundle's module information went too, not only the
    // registry entry.
    EXPECT_FALSE(removed.BundleVersion);
    EXPECT_EQ(AddOnStatus(rafters).StatusText, QStringLiteral("install The Rafters first"));
}

TEST_F(DemoSiteTest, TheProductPublishedWithAWrongDigestIsRefused)
{
    // This product is published with a digest that does not match its file. The install must fail
    // with the sha256 message naming the site's host.
    const ProductStatus editor = Status(QStringLiteral("lx-bundle-sheet-editor"));
    ASSERT_TRUE(editor.DownloadArtifact);
    const InstallOutcome outcome = Installer().RunAsync(QStringLiteral("lx-bundle-sheet-editor"), *editor.DownloadArtifact, [](const InstallProgress&) {}, {}).result();
    EXPECT_EQ(outcome, InstallOutcome::Failed(
                           QStringLiteral("The download doesn't match what 127.0.0.1 published (sha256 mismatch). Try again.")));
    // Neither the refused file nor its partial download stays.
    const QStringList left = QDir(s_site->dir.path() + QStringLiteral("/Downloads/lx-bundle-sheet-editor")).entryList({QStringLiteral("LXSheetEditor*")}, QDir::Files);
    EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
}

} // namespace
