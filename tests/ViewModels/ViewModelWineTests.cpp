// The whole program without a window, under Wine: a loopback site whose catalog offers a tiny
// installer built with mingw-w64; through the view models alone the user gets it (download,
// verification, run in a throwaway Wine prefix), the refresh shows it up to date, and uninstalling
// with confirmation shows it not installed again.

#include "ViewModels/MainViewModel.h"

#include "Support/LoopbackServer.h"
#include "Support/ThrowawayWinePrefix.h"
#include "ViewModelTestSupport.h"

#include <QAbstractItemModelTester>
#include <QTemporaryDir>

using namespace Quenmark;
using namespace Quenmark::Testing;

class ViewModelWineTests : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    ScopedEnv m_env;
    std::optional<ThrowawayWinePrefix> m_prefix;
    QString m_installer;

    ProductRowViewModel* OnlyRow(const MainViewModel& vm) const
    {
        return vm.Rows()->Count() == 1 ? vm.Rows()->ItemAt<ProductRowViewModel>(0) : nullptr;
    }

private slots:
    void initTestCase()
    {
        m_env.Set("XDG_DATA_HOME", (m_dir.path() + "/data").toUtf8());
        // A fresh prefix of our own, set up once for this test (wineboot takes a while).
        m_prefix.emplace(m_dir.path());
        if (m_prefix->SkipReason())
            QSKIP(qPrintable(*m_prefix->SkipReason()));
        m_installer = m_dir.path() + "/QuenmarkWineTestSetup.exe";
        const std::optional<QString> failed = m_prefix->BuildTinyInstaller(m_installer);
        QVERIFY2(!failed, qPrintable(failed.value_or(QString())));
    }

    void cleanupTestCase() { m_prefix.reset(); } // nothing of this prefix keeps running

    void getIt_thenUninstall_throughTheViewModels()
    {
        const QByteArray bytes = ReadFile(m_installer);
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

QUENMARK_VIEWMODEL_TEST_CLASS(ViewModelWineTests)
#include "ViewModelWineTests.moc"
