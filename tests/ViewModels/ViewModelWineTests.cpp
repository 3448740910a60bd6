// The whole program without a window, under Wine: a loopback site whose catalog offers a tiny
// installer built with mingw-w64; through the view models alone the user gets it (download,
// verification, run in a throwaway Wine prefix), the refresh shows it up to date, and uninstalling
// with confirmation shows it not installed again.

#include "ViewModels/MainViewModel.h"

#include "Support/LoopbackServer.h"
#include "ViewModelTestSupport.h"

#include <QAbstractItemModelTester>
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

} // namespace

class ViewModelWineTests : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    ScopedEnv m_env;
    QString m_installer;

    ProductRowViewModel* OnlyRow(const MainViewModel& vm) const
    {
        return vm.Rows()->Count() == 1 ? vm.Rows()->ItemAt<ProductRowViewModel>(0) : nullptr;
    }

private slots:
    void initTestCase()
    {
        const QString compiler = QStandardPaths::findExecutable(QStringLiteral("x86_64-w64-mingw32-g++"));
        if (compiler.isEmpty())
            QSKIP("x86_64-w64-mingw32-g++ is not installed; it builds the test installer");
        if (QStandardPaths::findExecutable(QStringLiteral("wine")).isEmpty())
            QSKIP("Wine is not installed");

        m_env.Set("WINEPREFIX", (m_dir.path() + "/prefix").toUtf8());
        m_env.Set("WINEDEBUG", QByteArray("-all"));
        m_env.Set("WINEDLLOVERRIDES", QByteArray("mscoree,mshtml="));
        m_env.Set("DISPLAY", std::nullopt);
        m_env.Set("WAYLAND_DISPLAY", std::nullopt);
        m_env.Set("WINE", std::nullopt);
        m_env.Set("WINESERVER", std::nullopt);
        m_env.Set("XDG_DATA_HOME", (m_dir.path() + "/data").toUtf8());
        RunToEnd(QStringLiteral("wine"), {QStringLiteral("wineboot"), QStringLiteral("-i")}, 300);
        RunToEnd(WineServer(), {QStringLiteral("-w")}, 120);
        if (!QFile::exists(m_dir.path() + "/prefix/system.reg"))
            QSKIP("Wine could not set up a prefix here");

        m_installer = m_dir.path() + "/QuenmarkWineTestSetup.exe";
        const std::optional<QString> failed = RunToEnd(
            compiler,
            {QStringLiteral("-O2"), QStringLiteral("-s"), QStringLiteral("-static"), QStringLiteral("-municode"),
             QStringLiteral("-mwindows"), QStringLiteral(QUENMARK_VIEWMODEL_FIXTURES_DIR "/wine/TinyInstaller.cpp"),
             QStringLiteral("-o"), m_installer},
            120);
        QVERIFY2(!failed, qPrintable(failed.value_or(QString())));
    }

    void cleanupTestCase()
    {
        if (!m_installer.isEmpty())
            RunToEnd(WineServer(), {QStringLiteral("-k")}, 30); // nothing of this prefix keeps running
    }

    void getIt_thenUninstall_throughTheViewModels()
    {
        const QByteArray bytes = ReadBytes(m_installer);
        LoopbackServer server;
        CannedResponse installer;
        installer.ContentType = "application/octet-stream";
        installer.Body = bytes.toStdString();
        server.Serve("/downloads/QuenmarkWineTestSetup.exe", installer);
        const QByteArray release = VerifiedAppRelease("1.2.3", "downloads/QuenmarkWineTestSetup.exe", bytes);
        CannedResponse catalog;
        catalog.Body = CatalogJson({ProductJson("QuenmarkWineTest", "Quenmark Wine Test", "app", "1.2.3", release)}).toStdString();
        server.Serve("/catalog.json", catalog);

        MainServices services = MainServices::ForSite(QString::fromStdString(server.BaseUrl()), m_dir.path() + "/data/Quenmark/Installer");
        services.Quit = [](int) { QFAIL("only the program's own update quits"); };
        MainViewModel vm(std::move(services));
        QAbstractItemModelTester rowsTester(vm.Rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);

        QVERIFY(Await(vm.RefreshAsync()));
        ProductRowViewModel* row = OnlyRow(vm);
        QVERIFY(row);
        QCOMPARE(row->StatusText(), QStringLiteral("not installed"));
        QCOMPARE(row->GetItLabel(), QStringLiteral("Install \u2192"));

        row->GetItCommand()->Execute();
        QVERIFY(row->IsBusy());
        // The row's success asks for the refresh, which replaces the row.
        QVERIFY(QTest::qWaitFor([&] { return OnlyRow(vm) && OnlyRow(vm) != row && !vm.IsBusy(); }, 120000));
        row = OnlyRow(vm);
        QCOMPARE(row->StatusText(), QStringLiteral("up to date"));
        QCOMPARE(row->InstalledVersion(), QStringLiteral("1.2.3"));
        QVERIFY(vm.StatusLine().startsWith(QStringLiteral("Everything installed is up to date \u00B7 checked ")));
        QVERIFY(row->ShowUninstallLink());

        row->UninstallCommand()->Execute();
        QVERIFY(row->IsConfirmingUninstall());
        row->ConfirmUninstallCommand()->Execute();
        QVERIFY(QTest::qWaitFor([&] { return OnlyRow(vm) && OnlyRow(vm) != row && !vm.IsBusy(); }, 120000));
        row = OnlyRow(vm);
        QCOMPARE(row->StatusText(), QStringLiteral("not installed"));
        QCOMPARE(row->InstalledVersion(), QStringLiteral("\u2014"));
    }
};

QUENMARK_VIEWMODEL_TEST_MAIN(ViewModelWineTests)
#include "ViewModelWineTests.moc"
