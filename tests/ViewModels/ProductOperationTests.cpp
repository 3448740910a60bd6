// Actions and refreshes at the same time, through the main view model against a loopback site:
// a refresh while a product's action runs keeps that action (progress, Cancel, error) on the new
// row of the same product; a busy product cannot be started twice; installs do not wait for each
// other's installers; a cancelled wait says the installer still runs and refreshes when it ends.
// Wine is replaced at the platform boundary by a script named in $WINE that records its arguments
// and, when told to, keeps running until the test releases it.

#include "ViewModels/MainViewModel.h"

#include "Services/Installing/InstallProgress.h"

#include "Support/LoopbackServer.h"
#include "ViewModelTestSupport.h"

#include <QAbstractItemModelTester>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThreadPool>

#include <memory>

using namespace Quenmark;
using namespace Quenmark::Testing;

class ProductOperationTests : public QObject, private SiteFixture {
    Q_OBJECT

private:
    QList<QByteArray> m_products;
    int m_revision = 0;

    // An application "id" whose verified installer the site serves; `pieces` slow its download
    // down (pieces of 4,000 bytes, 50 ms apart). `corrupt`: the catalog's digest is of other bytes.
    void AddApp(const QByteArray& id, const QByteArray& name, int pieces = 0, bool corrupt = false)
    {
        const QByteArray bytes(pieces > 0 ? pieces * 4000 : 1000, 'i');
        const QByteArray file = "dl/" + id + "-setup.exe";
        CannedResponse installer;
        installer.ContentType = "application/octet-stream";
        installer.Body = bytes.toStdString();
        if (pieces > 0) {
            installer.PieceSize = 4000;
            installer.PieceDelay = std::chrono::milliseconds(50);
        }
        m_server->Serve("/" + file.toStdString(), installer);
        QByteArray announced = bytes;
        if (corrupt)
            announced.fill('j');
        m_products.append(ProductJson(id, name, "app", "2.0.0", VerifiedAppRelease("2.0.0", file, announced)));
        ServeCatalog();
    }

    void ServeCatalog()
    {
        CannedResponse catalog;
        catalog.Body = CatalogJson(m_products).toStdString();
        m_server->Serve("/catalog.json", catalog);
    }

    // The site revises every product's description: the next refresh builds every row anew (a
    // refresh keeps the rows of unchanged products), which is what these tests are about.
    void Revise()
    {
        ++m_revision;
        QList<QByteArray> revised;
        for (QByteArray product : std::as_const(m_products))
            revised.append(product.insert(product.lastIndexOf('}'),
                                          ", \"description\": \"Revision " + QByteArray::number(m_revision) + ".\" "));
        CannedResponse catalog;
        catalog.Body = CatalogJson(revised).toStdString();
        m_server->Serve("/catalog.json", catalog);
    }

private slots:
    void init()
    {
        SetUpSite();
        m_products.clear();

        // Wine's stand-in: records the program, then, while $FAKE_WINE_HOLD names a file that does
        // not exist yet, keeps running (at most 60 s, so that nothing outlives a failed test long).
        FakeWine::Install(*m_env, m_dir->path(),
                          QByteArray("printf '%s\\n' \"$1\" >> \"$FAKE_WINE_LOG\"\n") + FakeWine::HoldLoop);
        m_env->Set("QUENMARK_SHOW_MODAL", std::nullopt);
    }

    void cleanup()
    {
        ReleaseInstallers(); // nothing of a failed test keeps running
        TearDownSite();
    }

    void refreshDuringDownload_keepsProgressAndCancel()
    {
        AddApp("editor", "Editor", 60); // about 3 s
        const auto vm = MakeChecked();
        QVERIFY(Await(vm->RefreshAsync()));
        QPointer<ProductRowViewModel> row = RowOf(*vm, QStringLiteral("Editor"));
        row->GetItCommand()->Execute();
        QTRY_VERIFY(row->StatusMessage().startsWith(QStringLiteral("Downloading\u2026 ")));

        Revise();
        QVERIFY(Await(vm->RefreshCommand()->ExecuteAsync())); // "Check now"
        ProductRowViewModel* fresh = RowOf(*vm, QStringLiteral("Editor"));
        QVERIFY(fresh != row);
        QVERIFY(fresh->IsBusy());
        QVERIFY(!fresh->ShowGetIt());
        QVERIFY(fresh->StatusMessage().startsWith(QStringLiteral("Downloading\u2026")));
        const double percent = fresh->Percent();
        QTRY_VERIFY(fresh->Percent() > percent); // the download goes on, shown on the new row

        QVERIFY(fresh->GetItCancelCommand()->CanExecute());
        fresh->GetItCancelCommand()->Execute();
        QVERIFY(!fresh->GetItCancelCommand()->CanExecute());
        QTRY_VERIFY(!fresh->IsBusy());
        QVERIFY(!fresh->HasOperationError());
        QVERIFY(fresh->GetItCommand()->CanExecute());
        QVERIFY(WineLog().isEmpty());
        QTRY_VERIFY(row.isNull()); // the replaced row is gone once its action has ended
        QVERIFY(!vm->IsBusy());    // a cancellation refreshes nothing
    }

    void refreshDuringFailingDownload_showsTheErrorOnTheNewRow_andKeepsIt()
    {
        AddApp("editor", "Editor", 20, true); // about 1 s, then the digest does not match
        const auto vm = MakeChecked();
        QVERIFY(Await(vm->RefreshAsync()));
        RowOf(*vm, QStringLiteral("Editor"))->GetItCommand()->Execute();
        QTRY_VERIFY(RowOf(*vm, QStringLiteral("Editor"))->StatusMessage().startsWith(QStringLiteral("Downloading\u2026 ")));
        Revise();
        QVERIFY(Await(vm->RefreshAsync()));

        ProductRowViewModel* fresh = RowOf(*vm, QStringLiteral("Editor"));
        QTRY_VERIFY(fresh->HasOperationError());
        QVERIFY(fresh->OperationError()->contains(QStringLiteral("sha256 mismatch")));
        QVERIFY(!fresh->IsBusy());

        // Another refresh (another product's install ending) keeps the message where it belongs.
        const QString error = fresh->OperationErrorText();
        const QPointer<ProductRowViewModel> earlier(fresh);
        Revise();
        QVERIFY(Await(vm->RefreshAsync()));
        QVERIFY(RowOf(*vm, QStringLiteral("Editor")) != earlier);
        QVERIFY(RowOf(*vm, QStringLiteral("Editor"))->HasOperationError());
        QCOMPARE(RowOf(*vm, QStringLiteral("Editor"))->OperationErrorText(), error);
        QVERIFY(WineLog().isEmpty());
    }

    void refresh_keepsPendingConfirmations_whileTheStatusCallsForThem()
    {
        m_products.append(ProductJson("editor", "Editor", "app", "2.0.0", ReleaseJson("2.0.0", "app", "breaking")));
        ServeCatalog();
        WriteUninstallEntries(Prefix(), {{QStringLiteral("editor"), QStringLiteral("1.0.0")}});
        const auto vm = MakeChecked();
        QVERIFY(Await(vm->RefreshAsync()));
        const QPointer<ProductRowViewModel> row = RowOf(*vm, QStringLiteral("Editor"));
        QVERIFY(Await(row->GetItCommand()->ExecuteAsync()));
        row->UninstallCommand()->Execute();
        QVERIFY(row->IsConfirmingBreakingUpdate() && row->IsConfirmingUninstall());

        Revise();
        QVERIFY(Await(vm->RefreshAsync()));
        ProductRowViewModel* fresh = RowOf(*vm, QStringLiteral("Editor"));
        QVERIFY(fresh != row);
        QVERIFY(fresh->IsConfirmingBreakingUpdate());
        QVERIFY(fresh->IsConfirmingUninstall());
        QVERIFY(!fresh->ShowGetIt());
        QVERIFY(!fresh->ShowUninstallLink());
        QVERIFY(fresh->ConfirmBreakingUpdateCommand()->CanExecute());
        QVERIFY(!fresh->GetItCommand()->CanExecute());

        // Updated meanwhile (outside the program): nothing left to confirm for the update.
        WriteUninstallEntries(Prefix(), {{QStringLiteral("editor"), QStringLiteral("2.0.0")}});
        QVERIFY(Await(vm->RefreshAsync()));
        fresh = RowOf(*vm, QStringLiteral("Editor"));
        QVERIFY(!fresh->IsConfirmingBreakingUpdate());
        QVERIFY(fresh->IsConfirmingUninstall());

        // Uninstalled meanwhile: nor for the uninstall.
        WriteUninstallEntries(Prefix(), {});
        QVERIFY(Await(vm->RefreshAsync()));
        fresh = RowOf(*vm, QStringLiteral("Editor"));
        QVERIFY(!fresh->IsConfirmingUninstall());
        QCOMPARE(m_server->HitCount("/dl/app-2.0.0.exe"), 0);
    }

    void busyProduct_offersNoSecondStart()
    {
        AddApp("editor", "Editor", 60); // about 3 s: time for the refresh below
        WriteUninstallEntries(Prefix(), {{QStringLiteral("editor"), QStringLiteral("1.0.0")}}); // an update
        const auto vm = MakeChecked();
        QVERIFY(Await(vm->RefreshAsync()));
        ProductRowViewModel* row = RowOf(*vm, QStringLiteral("Editor"));
        QVERIFY(row->ShowUninstallLink());
        row->GetItCommand()->Execute();
        QVERIFY(row->IsBusy());
        Revise();
        QVERIFY(Await(vm->RefreshAsync()));

        ProductRowViewModel* fresh = RowOf(*vm, QStringLiteral("Editor"));
        QVERIFY(fresh != row);
        QVERIFY(!fresh->GetItCommand()->CanExecute());
        QVERIFY(!fresh->UninstallCommand()->CanExecute());
        QVERIFY(!fresh->ConfirmUninstallCommand()->CanExecute());
        QVERIFY(!fresh->ShowUninstallLink());
        fresh->GetItCommand()->Execute();                // a click the window had not yet disabled
        QVERIFY(Await(fresh->GetItAsync(std::stop_token()))); // and the action itself
        QVERIFY(Await(fresh->ConfirmUninstallAsync(std::stop_token())));
        QVERIFY(!fresh->GetItCommand()->IsRunning());

        // The one install ends; its refresh leaves the product idle.
        QTRY_VERIFY(WineLog().size() == 1 && !vm->IsBusy() && !RowOf(*vm, QStringLiteral("Editor"))->IsBusy());
        QCOMPARE(m_server->HitCount("/dl/editor-setup.exe"), 1);
        QCOMPARE(WineLog().size(), 1);
    }

    void threeInstalls_withTwoPoolThreads_allFinish()
    {
        QThreadPool* pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        pool->setMaxThreadCount(2); // as on a two-core computer
        const auto restore = qScopeGuard([&] { pool->setMaxThreadCount(threads); });

        AddApp("a-editor", "Editor");
        AddApp("b-mixer", "Mixer");
        AddApp("c-tuner", "Tuner");
        HoldInstallers();
        const auto vm = MakeChecked();
        QVERIFY(Await(vm->RefreshAsync()));
        const QStringList names{"Editor", "Mixer", "Tuner"};
        for (const QString& name : names)
            RowOf(*vm, name)->GetItCommand()->Execute();

        // All three installers run at once: waiting for one holds no pool thread. A row says its
        // installer runs as it starts it, a moment before the stand-in Wine has logged the start.
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (const QString& name : names)
                    if (!RowOf(*vm, name)->IsInstallerRunning())
                        return false;
                return WineLog().size() >= 3;
            },
            30000));
        QCOMPARE(WineLog().size(), 3);

        WriteUninstallEntries(Prefix(), {{"a-editor", "2.0.0"}, {"b-mixer", "2.0.0"}, {"c-tuner", "2.0.0"}});
        ReleaseInstallers();
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (const QString& name : names)
                    if (RowOf(*vm, name)->IsBusy() || RowOf(*vm, name)->StatusText() != QStringLiteral("up to date"))
                        return false;
                return !vm->IsBusy();
            },
            30000));
        for (const QString& name : names)
            QVERIFY(!RowOf(*vm, name)->IsInstallerRunning());
    }

    void cancelWhileTheInstallerRuns_saysSo_andRefreshesWhenItEnds()
    {
        AddApp("editor", "Editor");
        HoldInstallers();
        const auto vm = MakeChecked();
        QVERIFY(Await(vm->RefreshAsync()));
        ProductRowViewModel* row = RowOf(*vm, QStringLiteral("Editor"));
        QCOMPARE(row->StatusText(), QStringLiteral("not installed"));
        row->GetItCommand()->Execute();
        QTRY_VERIFY(row->IsInstallerRunning());
        QCOMPARE(row->StatusMessage(), QStringLiteral("Installer is running \u2014 follow its prompts."));
        QVERIFY(row->Indeterminate());

        row->GetItCancelCommand()->Execute();
        QTRY_VERIFY(!row->IsBusy());
        QVERIFY(row->IsInstallerRunning());
        QCOMPARE(row->StatusMessage(), QStringLiteral("The installer is still running"));
        QVERIFY(!row->GetItCommand()->CanExecute());
        QVERIFY(!row->ShowGetIt());
        QVERIFY(!row->HasOperationError());

        // "Check now" meanwhile: the new row says the same.
        QVERIFY(Await(vm->RefreshAsync()));
        row = RowOf(*vm, QStringLiteral("Editor"));
        QVERIFY(row->IsInstallerRunning());
        QCOMPARE(row->StatusMessage(), QStringLiteral("The installer is still running"));
        const int fetches = m_server->HitCount("/catalog.json");

        // The installer finishes its work and exits: the product is detected again.
        WriteUninstallEntries(Prefix(), {{QStringLiteral("editor"), QStringLiteral("2.0.0")}});
        ReleaseInstallers();
        QTRY_VERIFY_WITH_TIMEOUT(RowOf(*vm, QStringLiteral("Editor"))->StatusText() == QStringLiteral("up to date"), 20000);
        QTRY_VERIFY(!vm->IsBusy());
        row = RowOf(*vm, QStringLiteral("Editor"));
        QVERIFY(!row->IsInstallerRunning());
        QVERIFY(!row->IsBusy());
        QCOMPARE(m_server->HitCount("/catalog.json"), fetches + 1);
        QCOMPARE(WineLog().size(), 1);
    }

    void exitNotice_beforeTheCancellationArrives_orOfAnEarlierAction()
    {
        // The installer service may report the stopped program's exit before the cancellation
        // reaches the user-interface thread.
        ProductOperation operation;
        int refreshes = 0;
        const auto refresh = [&] {
            ++refreshes;
            return QtFuture::makeReadyFuture();
        };
        const quint64 first = operation.Begin(true, std::stop_token());
        operation.ApplyProgress(first, {InstallStage::WaitingForInstaller, std::nullopt, QStringLiteral("waiting")});
        QVERIFY(operation.IsInstallerRunning());
        operation.Cancel();
        QVERIFY(!operation.CanCancel());
        operation.MakeExitNotice(first, refresh)();
        QTRY_COMPARE(refreshes, 1);
        QVERIFY(operation.IsBusy());
        operation.End(first, true);
        QVERIFY(!operation.IsBusy());
        QVERIFY(!operation.IsInstallerRunning()); // nothing left to wait for
        QCOMPARE(operation.StatusMessage(), QStringLiteral("waiting"));

        // A late report or exit of that action does not touch the next one.
        const quint64 second = operation.Begin(false, std::stop_token());
        operation.ApplyProgress(second, {InstallStage::WaitingForInstaller, std::nullopt, QStringLiteral("again")});
        operation.ApplyProgress(first, {InstallStage::Downloading, 50.0, QStringLiteral("late")});
        operation.MakeExitNotice(first, refresh)();
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QCOMPARE(refreshes, 1);
        QVERIFY(operation.IsInstallerRunning());
        QCOMPARE(operation.StatusMessage(), QStringLiteral("again"));
        QVERIFY(!operation.CanCancel()); // not a get-it action
    }
};

QUENMARK_VIEWMODEL_TEST_CLASS(ProductOperationTests)
#include "ProductOperationTests.moc"
