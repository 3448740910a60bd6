// The whole road under Wine: a tiny installer built with mingw-w64 is downloaded from a loopback
// server, verified, run and awaited through RunAsync inside a throwaway Wine prefix; detection then
// sees the product; UninstallAsync runs the command it registered, and detection sees it gone.

#include "Services/Installing/ProductInstaller.h"
#include "Services/Status/InstallDetector.h"

#include "Support/LoopbackServer.h"
#include "Support/QtPrinters.h"
#include "Support/TestSandbox.h"
#include "Support/ThrowawayWinePrefix.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

using namespace Quenmark;
using namespace Quenmark::Testing;

namespace {

class WineInstallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fresh prefix of our own, set up once for this test (wineboot takes a while).
        m_prefix.emplace(m_dir.path());
        if (m_prefix->SkipReason())
            GTEST_SKIP() << m_prefix->SkipReason()->toStdString();
        m_installer = m_dir.path() + "/QuenmarkWineTestSetup.exe";
        const std::optional<QString> failed = m_prefix->BuildTinyInstaller(m_installer);
        ASSERT_FALSE(failed) << failed->toStdString();
    }

    void TearDown() override { m_prefix.reset(); } // nothing of this prefix keeps running

    QTemporaryDir m_dir;
    std::optional<ThrowawayWinePrefix> m_prefix;
    QString m_installer;
};

TEST_F(WineInstallTest, InstallAndUninstallAreSeenByDetection)
{
    QFile file(m_installer);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    LoopbackServer server;
    CannedResponse canned;
    canned.ContentType = "application/octet-stream";
    canned.Body = bytes.toStdString();
    server.Serve("/downloads/QuenmarkWineTestSetup.exe", canned);

    Product product;
    product.Name = QStringLiteral("Quenmark Wine Test");
    product.Install = InstallInfo{InstallTarget{QStringLiteral("QuenmarkWineTest"), QStringLiteral("app"), std::nullopt, std::nullopt}, std::nullopt};
    Artifact artifact;
    artifact.File = QStringLiteral("downloads\\QuenmarkWineTestSetup.exe");
    artifact.Bytes = bytes.size();
    artifact.Sha256 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());

    EXPECT_EQ(InstallDetector().Detect(product).State, InstallState::NotInstalled);

    const ProductInstaller installer(QString::fromStdString(server.BaseUrl()), m_dir.path() + "/Downloads");
    std::vector<QString> reports;
    const auto sink = [&](const InstallProgress& progress) { reports.push_back(progress.Message); };
    EXPECT_EQ(installer.RunAsync(QStringLiteral("quenmark-wine-test"), artifact, sink, {}).result(), InstallOutcome::Succeeded());
    EXPECT_EQ(reports.back(), QStringLiteral("Installer is running \u2014 follow its prompts."));

    const DetectedInstall installed = InstallDetector().Detect(product);
    EXPECT_EQ(installed.State, InstallState::Installed);
    EXPECT_EQ(installed.Version, QStringLiteral("1.2.3"));
    ASSERT_TRUE(installed.UninstallCommand);
    EXPECT_EQ(*installed.UninstallCommand, QStringLiteral(R"("C:\QuenmarkWineTest\unins000.exe" /SILENT)"));

    reports.clear();
    EXPECT_EQ(installer.UninstallAsync(*installed.UninstallCommand, sink, {}).result(), InstallOutcome::Succeeded());
    EXPECT_EQ(reports, (std::vector<QString>{QStringLiteral("Starting the uninstaller\u2026"),
                                             QStringLiteral("Uninstaller is running \u2014 follow its prompts.")}));
    EXPECT_EQ(InstallDetector().Detect(product).State, InstallState::NotInstalled);
}

} // namespace
