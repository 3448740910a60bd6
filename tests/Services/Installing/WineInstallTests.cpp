// The whole road under Wine: a tiny installer built with mingw-w64 is downloaded from a loopback
// server, verified, run and awaited through RunAsync inside a throwaway Wine prefix; detection then
// sees the product; UninstallAsync runs the command it registered, and detection sees it gone.

#include "Services/Installing/ProductInstaller.h"
#include "Services/Status/InstallDetector.h"

#include "Support/LoopbackServer.h"
#include "Support/QtPrinters.h"
#include "Support/TestSandbox.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace Quenmark;
using namespace Quenmark::Testing;

namespace {

// Runs a program to its end; its output when it failed, nothing when it succeeded.
std::optional<QString> RunToEnd(const QString& program, const QStringList& arguments, int seconds)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(seconds * 1000)) {
        process.kill();
        process.waitForFinished();
        return program + QStringLiteral(" did not finish");
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString::fromLocal8Bit(process.readAll()).right(600);
    return std::nullopt;
}

QString WineServer()
{
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("wineserver"));
    return onPath.isEmpty() ? QStringLiteral("/usr/lib/wine/wineserver64") : onPath;
}

class WineInstallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString compiler = QStandardPaths::findExecutable(QStringLiteral("x86_64-w64-mingw32-g++"));
        if (compiler.isEmpty())
            GTEST_SKIP() << "x86_64-w64-mingw32-g++ is not installed; it builds the test installer";
        if (QStandardPaths::findExecutable(QStringLiteral("wine")).isEmpty())
            GTEST_SKIP() << "Wine is not installed";

        // A fresh prefix of our own, set up once for this test (wineboot takes a while).
        m_env.Set("WINEPREFIX", (m_dir.path() + "/prefix").toUtf8());
        m_env.Set("WINEDEBUG", QByteArray("-all"));
        m_env.Set("WINEDLLOVERRIDES", QByteArray("mscoree,mshtml="));
        m_env.Set("DISPLAY", std::nullopt);
        m_env.Set("WAYLAND_DISPLAY", std::nullopt);
        m_env.Set("WINE", std::nullopt);
        m_env.Set("WINESERVER", std::nullopt);
        RunToEnd(QStringLiteral("wine"), {QStringLiteral("wineboot"), QStringLiteral("-i")}, 300);
        RunToEnd(WineServer(), {QStringLiteral("-w")}, 120);
        if (!QFile::exists(m_dir.path() + "/prefix/system.reg"))
            GTEST_SKIP() << "Wine could not set up a prefix here";

        // 64-bit: this machine's Wine has no 32-bit half (see the report of the build scripts).
        m_installer = m_dir.path() + "/QuenmarkWineTestSetup.exe";
        const std::optional<QString> failed =
            RunToEnd(compiler, {QStringLiteral("-O2"), QStringLiteral("-s"), QStringLiteral("-static"), QStringLiteral("-municode"),
                           QStringLiteral("-mwindows"), QStringLiteral(QUENMARK_FIXTURES_DIR "/wine/TinyInstaller.cpp"),
                           QStringLiteral("-o"), m_installer},
                120);
        ASSERT_FALSE(failed) << failed->toStdString();
    }

    void TearDown() override
    {
        if (!m_installer.isEmpty())
            RunToEnd(WineServer(), {QStringLiteral("-k")}, 30); // nothing of this prefix keeps running
    }

    QTemporaryDir m_dir;
    ScopedEnv m_env;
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
    EXPECT_EQ(installer.RunAsync(artifact, sink, {}).result(), InstallOutcome::Succeeded());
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
