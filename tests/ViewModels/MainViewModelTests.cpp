// The main view model against a loopback site and a Wine prefix of registry files written here:
// construction from the settings, the refresh and its rows, the filter and the view, new
// products, the counters and the status line, the settings' persistence points.

#include "ViewModels/MainViewModel.h"

#include "Services/Settings/AppSettings.h"
#include "Services/Settings/SettingsStore.h"
#include "Support/LoopbackServer.h"
#include "ViewModelTestSupport.h"

#include <QAbstractItemModelTester>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using namespace Quenmark;
using namespace Quenmark::Testing;

class MainViewModelTests : public QObject {
    Q_OBJECT

private:
    // Held through unique_ptr so that init builds each one afresh for every test function and data
    // row, and cleanup destroys them in a chosen order.
    std::unique_ptr<ScopedDataHome> m_home;
    std::unique_ptr<QTemporaryDir> m_prefix;
    std::unique_ptr<ScopedEnv> m_env;
    std::unique_ptr<LoopbackServer> m_server;
    // Exit codes the view model asked Quit for, recorded instead of ending the test process.
    QList<int> m_quits;

    // settings.json inside the data folder of the per-test XDG_DATA_HOME, the file SettingsStore
    // writes and reads there.
    QString SettingsFile() const { return m_home->DataFolder() + QStringLiteral("/settings.json"); }

    // Replaces what the loopback server answers for /catalog.json. The optional delay holds the
    // answer back, which keeps a refresh running long enough for other calls to overlap it.
    void ServeCatalog(const QList<QByteArray>& products, std::chrono::milliseconds delay = {})
    {
        CannedResponse response;
        response.Body = CatalogJson(products).toStdString();
        response.Delay = delay;
        m_server->Serve("/catalog.json", response);
    }

    std::unique_ptr<MainViewModel> Make()
    {
        // The services talk to the loopback server, keep their data in the scoped data folder, and
        // look for pictures in a no-pictures folder of the prefix directory that no test here
        // creates.
        MainServices services = MainServices::ForSite(QString::fromStdString(m_server->BaseUrl()), m_home->DataFolder(),
                                                      m_prefix->path() + QStringLiteral("/no-pictures/"));
        services.Quit = [this](int code) { m_quits.append(code); };
        // The testers are created with the view model as their parent, so they live exactly as
        // long as it does and are freed with it.
        auto vm = std::make_unique<MainViewModel>(std::move(services));
        // Both lists are checked for consistent model signals on every change.
        new QAbstractItemModelTester(vm->Rows(), QAbstractItemModelTester::FailureReportingMode::QtTest, vm.get());
        new QAbstractItemModelTester(vm->MusicSystems(), QAbstractItemModelTester::FailureReportingMode::QtTest, vm.get());
        return vm;
    }

    // On failure, QVERIFY returns only from this helper; Qt Test has still recorded the failure
    // for the test that called it.
    static void Refresh(MainViewModel& vm) { QVERIFY(Await(vm.RefreshAsync())); }

    // Names of the rows the view shows, in their shown order after filter, search and sort;
    // AllRows is the unfiltered set.
    static QStringList Names(const MainViewModel& vm)
    {
        QStringList names;
        for (QObject* item : vm.Rows()->Items())
            names.append(qobject_cast<ProductRowViewModel*>(item)->Name());
        return names;
    }

    // Settings are written with the same store the view model reads, before Make, so the
    // constructor picks them up.
    void SaveSettings(const AppSettings& settings) { SettingsStore(m_home->DataFolder()).Save(settings); }

    // A VST3 product whose latest release carries the plugin component. The default 1.0.0 equals
    // the version this build reports.
    static QByteArray Plugin(const QByteArray& id, const QByteArray& name, const QByteArray& latest = "1.0.0")
    {
        return ProductJson(id, name, "vst3", latest, ReleaseJson(latest, "plugin"));
    }

private slots:
    // init runs before each test function and each of its data rows, so no state, environment or
    // served answer leaks between them.
    void init()
    {
        m_home = std::make_unique<ScopedDataHome>();
        m_prefix = std::make_unique<QTemporaryDir>();
        m_env = std::make_unique<ScopedEnv>();
        m_env->Set("WINEPREFIX", m_prefix->path().toUtf8());
        // Unset here so that only showModal_opensTheFirstChangelog turns the changelog overlay on.
        m_env->Set("QUENMARK_SHOW_MODAL", std::nullopt);
        m_server = std::make_unique<LoopbackServer>();
        // Cleared so each test sees only its own quit requests.
        m_quits.clear();
    }

    // Tears down in the reverse order of init: the ScopedEnv restores WINEPREFIX before the prefix
    // folder is deleted, and the data home, built first, goes last.
    void cleanup()
    {
        m_server.reset();
        m_env.reset();
        m_prefix.reset();
        m_home.reset();
    }

    // Names match in any letter case, and a number is taken as the enum's value, so "2" gives
    // Standalone and "1" gives Table. Anything else falls back to All and Cards, including a
    // number out of range or a look-alike spelled with non-ASCII letters.
    void construction_takesTheSettings_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("view");
        QTest::addColumn<ProductFilter>("expectedFilter");
        QTest::addColumn<ViewMode>("expectedView");
        QTest::newRow("names") << "Plugins" << "Table" << ProductFilter::Plugins << ViewMode::Table;
        QTest::newRow("other letter case") << "aDDoNS" << "TABLE" << ProductFilter::AddOns << ViewMode::Table;
        QTest::newRow("numbers") << "2" << "1" << ProductFilter::Standalone << ViewMode::Table;
        QTest::newRow("unknown") << "Everything" << "Grid" << ProductFilter::All << ViewMode::Cards;
        QTest::newRow("number outside") << "7" << "-1" << ProductFilter::All << ViewMode::Cards;
        QTest::newRow("non-ASCII case folding") << "A\u1E0C\u1E0COns" << "Cards" << ProductFilter::All << ViewMode::Cards;
    }

    void construction_takesTheSettings()
    {
        QFETCH(QString, filter);
        QFETCH(QString, view);
        AppSettings settings;
        settings.Filter = filter;
        settings.View = view;
        SaveSettings(settings);
        // The bytes from before construction, compared afterwards to prove that the constructor
        // wrote nothing.
        const QByteArray before = ReadFile(SettingsFile());

        const auto vm = Make();
        QTEST(vm->Filter(), "expectedFilter");
        QTEST(vm->ViewMode(), "expectedView");
        // Nothing is saved, filtered or fetched while constructing.
        QCOMPARE(ReadFile(SettingsFile()), before);
        QCOMPARE(vm->Rows()->Count(), 0);
        QCOMPARE(m_server->HitCount("/catalog.json"), 0);
        QCOMPARE(vm->StatusLine(), QString());
        // 1.0.0 is the version this test build reports, the same value
        // ownRow_onlyWhenNewer_andCounted serves as the program's own release.
        QCOMPARE(vm->AppVersion(), QStringLiteral("1.0.0"));
    }

    void filterAndView_saveOnlyChanges()
    {
        ServeCatalog({Plugin("comp", "Comp"),
                      ProductJson("editor", "Editor", "app", "1.0.0", ReleaseJson("1.0.0", "app"))});
        const auto vm = Make();
        Refresh(*vm);
        QCOMPARE(Names(*vm), (QStringList{"Comp", "Editor"}));
        // With the file gone, its existence later tells whether anything was written.
        QFile::remove(SettingsFile());

        QSignalSpy filterChanged(vm.get(), &MainViewModel::filterChanged);
        // Choosing what is already chosen neither announces, marks unsaved nor writes, even when
        // flushed.
        vm->SetFilterAllCommand()->Execute(); // already All
        vm->SetCardsViewCommand()->Execute(); // already Cards
        QVERIFY(!vm->HasUnsavedSettings());
        vm->FlushSettings();
        QVERIFY(!QFile::exists(SettingsFile()));
        QCOMPARE(filterChanged.count(), 0);

        // The rows are refilled before the change is announced, and the new name is saved.
        QStringList namesWhenAnnounced;
        connect(vm.get(), &MainViewModel::filterChanged, this, [&] { namesWhenAnnounced = Names(*vm); });
        vm->SetFilterStandaloneCommand()->Execute();
        QCOMPARE(namesWhenAnnounced, QStringList{"Editor"});
        QVERIFY(vm->IsFilterStandalone());
        // The filter change is written after a delay, so QTRY_VERIFY polls for it, up to its
        // default of five seconds.
        QTRY_VERIFY(ReadFile(SettingsFile()).contains(R"("filter":"Standalone")")); // a moment later

        vm->SetTableViewCommand()->Execute();
        QVERIFY(vm->IsTableView());
        // FlushSettings writes the pending view change at once, so a plain check follows.
        vm->FlushSettings();
        QVERIFY(ReadFile(SettingsFile()).contains(R"("view":"Table")"));

        vm->SetFilterPluginsCommand()->Execute();
        QCOMPARE(Names(*vm), QStringList{"Comp"});
        vm->SetFilterAddOnsCommand()->Execute();
        // Neither Comp, a plug-in, nor Editor, an app, is an add-on, so the AddOns filter leaves
        // no rows.
        QCOMPARE(Names(*vm), QStringList());

        // The AAX choice is kept once made; an unchanged value writes nothing.
        QFile::remove(SettingsFile());
        // Writes whatever the filter switches still left pending. Removing that file again leaves
        // only what the AAX choice writes to be seen.
        vm->FlushSettings();
        QFile::remove(SettingsFile());
        // false is the value already held, so nothing becomes pending and the flush writes no
        // file.
        vm->SetIncludeAax(false);
        vm->FlushSettings();
        QVERIFY(!QFile::exists(SettingsFile()));
        vm->SetIncludeAax(true);
        vm->FlushSettings();
        QVERIFY(ReadFile(SettingsFile()).contains(R"("macIncludeAax":true)"));
        // The write carries the whole state, including the earlier filter and view, not only the
        // member that changed.
        QVERIFY(ReadFile(SettingsFile()).contains(R"("filter":"AddOns","view":"Table")"));
    }

    void firstRun_marksNothingNew_andStoresTheIds()
    {
        // Served out of name order. The first refresh has no history, so nothing is new and the
        // rows come in name order.
        ServeCatalog({Plugin("c-verb", "Verb"), Plugin("a-comp", "Comp"), Plugin("b-eq", "EQ")});
        const auto vm = Make();
        Refresh(*vm);
        QCOMPARE(vm->NewProductsAvailable(), 0);
        for (QObject* row : vm->Rows()->Items())
            QVERIFY(!qobject_cast<ProductRowViewModel*>(row)->IsNewProduct());
        QCOMPARE(Names(*vm), (QStringList{"Comp", "EQ", "Verb"}));
        QVERIFY(vm->StatusLine().startsWith(QStringLiteral("Everything installed is up to date \u00B7 checked ")));
        // Every served id is stored as known, so the next refresh can tell which products are new.
        QCOMPARE(SettingsStore(m_home->DataFolder()).Load().KnownProducts, (QList<QString>{"a-comp", "b-eq", "c-verb"}));
    }

    void laterProduct_isNewForExactlyOneRefresh()
    {
        ServeCatalog({Plugin("a-comp", "Comp"), Plugin("b-eq", "EQ")});
        const auto vm = Make();
        Refresh(*vm);

        ServeCatalog({Plugin("a-comp", "Comp"), Plugin("b-eq", "EQ"), Plugin("z-new", "Zither")});
        Refresh(*vm);
        // The one unknown id leads the list, and the others keep their name order after it.
        QCOMPARE(Names(*vm), (QStringList{"Zither", "Comp", "EQ"}));
        QVERIFY(vm->Rows()->ItemAt<ProductRowViewModel>(0)->IsNewProduct());
        QCOMPARE(vm->NewProductsAvailable(), 1);
        QVERIFY(vm->StatusLine().startsWith(QStringLiteral("1 new \u00B7 Everything installed is up to date")));

        // Zither is known now, so it falls back into name order and the status line loses its new
        // prefix.
        Refresh(*vm); // same run: already known
        QCOMPARE(Names(*vm), (QStringList{"Comp", "EQ", "Zither"}));
        QCOMPARE(vm->NewProductsAvailable(), 0);
        QVERIFY(vm->StatusLine().startsWith(QStringLiteral("Everything installed")));
    }

    void ownRow_onlyWhenNewer_andCounted()
    {
        // This program's own catalog entry, id quenmark-installer, at a chosen latest version.
        const auto self = [](const QByteArray& latest) {
            return ProductJson("quenmark-installer", "Quenmark Installer", "app", latest, ReleaseJson(latest, "app"));
        };
        ServeCatalog({Plugin("a-comp", "Comp"), self("1.0.0")}); // the build's own version
        const auto vm = Make();
        Refresh(*vm);
        // At the build's own 1.0.0 the program's own row is hidden and counts no update.
        QCOMPARE(Names(*vm), QStringList{"Comp"});
        QCOMPARE(vm->UpdatesAvailable(), 0);

        ServeCatalog({Plugin("a-comp", "Comp"), self("9.0.0")});
        Refresh(*vm);
        // At 9.0.0 the row is shown and counted as an update, yet not marked new, although its id
        // was never stored.
        QCOMPARE(Names(*vm), (QStringList{"Comp", "Quenmark Installer"}));
        QCOMPARE(vm->UpdatesAvailable(), 1);
        QVERIFY(vm->StatusLine().startsWith(QStringLiteral("1 update available \u00B7 checked ")));
        QVERIFY(!vm->Rows()->ItemAt<ProductRowViewModel>(1)->IsNewProduct());
        // The program's own id never becomes a known product.
        QVERIFY(!SettingsStore(m_home->DataFolder()).Load().KnownProducts.contains("quenmark-installer"));
    }

    void addOnRows_neverNew_butCounted()
    {
        ServeCatalog({Plugin("a-comp", "Comp")});
        const auto vm = Make();
        Refresh(*vm); // a history, so that new products can be new

        // One add-on, pack, of product hall, found installed under the Windows uninstall id
        // HallPack; its release is the pack component at 2.0.0.
        const QByteArray addOns = R"(, "addons": [ { "id": "pack", "name": "Pack", "component": "pack", "win": { "appId": "HallPack" } } ])";
        const QByteArray releases = ReleaseJson("2.0.0", "plugin") + ", " + ReleaseJson("2.0.0", "pack", "none", "dl/pack-2.0.0.exe");
        ServeCatalog({Plugin("a-comp", "Comp"), ProductJson("hall", "Hall", "vst3", "2.0.0", releases, addOns)});
        // Both are installed at 1.0.0 against 2.0.0, which yields the two updates checked below.
        WriteUninstallEntries(m_prefix->path(), {{"hall", "1.0.0"}, {"HallPack", "1.0.0"}});
        Refresh(*vm);

        // Hall is new and leads; its add-on row, named with an em dash, follows Comp.
        QCOMPARE(Names(*vm), (QStringList{"Hall", "Comp", "Hall \u2014 Pack"}));
        QVERIFY(!vm->Rows()->ItemAt<ProductRowViewModel>(2)->IsNewProduct());
        QCOMPARE(vm->UpdatesAvailable(), 2); // the product and its add-on
        // Only Hall counts as new: the add-on row is never new, although it is counted among the
        // updates.
        QCOMPARE(vm->NewProductsAvailable(), 1);
        QVERIFY(vm->StatusLine().startsWith(QStringLiteral("1 new \u00B7 2 updates available \u00B7 checked ")));

        vm->SetFilterAddOnsCommand()->Execute();
        QCOMPARE(Names(*vm), QStringList{"Hall \u2014 Pack"});
        // On Windows (and its stand-in) there is no macOS destination.
        QVERIFY(!vm->PluginTarget());
        QVERIFY(!vm->AddOnTarget());
        // No music systems are listed either.
        QCOMPARE(vm->MusicSystems()->Count(), 0);
        QCOMPARE(vm->TargetSummary(), QStringLiteral("Plug-ins install on the system running now, as usual."));
    }

    // Rows for the static StatusLineFor. From the cache, the text ignores both counts (the first
    // row passes 2 and 3). A missing time shows an em dash, and a new count is put before the
    // update text.
    void statusLine_texts_data()
    {
        QTest::addColumn<bool>("fromCache");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("hasTime");
        QTest::addColumn<int>("newCount");
        QTest::addColumn<int>("updates");
        QTest::addColumn<QString>("expected");
        const QString dash = QStringLiteral("\u2014");
        QTest::newRow("cache") << true << "No connection." << true << 2 << 3
                               << "No connection. \u2014 showing the last check (TIME).";
        QTest::newRow("cache, no time") << true << "No connection." << false << 0 << 0
                                        << "No connection. \u2014 showing the last check (\u2014).";
        QTest::newRow("0 updates") << false << "" << true << 0 << 0 << "Everything installed is up to date \u00B7 checked TIME";
        QTest::newRow("1 update") << false << "" << true << 0 << 1 << "1 update available \u00B7 checked TIME";
        QTest::newRow("n updates") << false << "" << true << 0 << 12 << "12 updates available \u00B7 checked TIME";
        QTest::newRow("1 new") << false << "" << true << 1 << 0 << "1 new \u00B7 Everything installed is up to date \u00B7 checked TIME";
        QTest::newRow("n new") << false << "" << true << 1000 << 2 << "1000 new \u00B7 2 updates available \u00B7 checked TIME";
        QTest::newRow("no time") << false << "" << false << 0 << 1 << "1 update available \u00B7 checked \u2014";
    }

    void statusLine_texts()
    {
        QFETCH(bool, fromCache);
        QFETCH(QString, error);
        QFETCH(bool, hasTime);
        QFETCH(int, newCount);
        QFETCH(int, updates);
        QFETCH(QString, expected);
        CatalogResult result;
        result.FromCache = fromCache;
        if (!error.isEmpty())
            result.Error = error;
        // A fixed UTC moment, 07:05, shown in local time. The expected text is formatted the same
        // way, so in a zone at UTC+1 both read 08:05.
        const QDateTime utc(QDate(2026, 12, 17), QTime(7, 5), Qt::UTC);
        if (hasTime)
            result.RefreshedUtc = utc;
        const QDateTime local = utc.toLocalTime();
        expected.replace(QStringLiteral("TIME"), QString::asprintf("%02d:%02d", local.time().hour(), local.time().minute()));
        // Static, so the texts are checked without a view model or a refresh.
        QCOMPARE(MainViewModel::StatusLineFor(result, newCount, updates), expected);
    }

    void offline_showsTheCachedCatalog()
    {
        ServeCatalog({Plugin("a-comp", "Comp", "2.0.0")});
        // Installed 1.0.0 against the served 2.0.0 gives one update, which the cached catalog must
        // still yield.
        WriteUninstallEntries(m_prefix->path(), {{"a-comp", "1.0.0"}});
        const auto vm = Make();
        Refresh(*vm);
        QVERIFY(!vm->IsOffline());

        CannedResponse failure;
        failure.Status = 503;
        // A 503 makes the refresh fall back to the copy cached by the first refresh.
        m_server->Serve("/catalog.json", failure);
        Refresh(*vm);
        QVERIFY(vm->IsOffline());
        QCOMPARE(Names(*vm), QStringList{"Comp"});
        QCOMPARE(vm->UpdatesAvailable(), 1);
        QVERIFY2(vm->StatusLine().contains(QStringLiteral(" \u2014 showing the last check (")), qPrintable(vm->StatusLine()));
        // The cache text replaces the counts, although UpdatesAvailable still reports 1.
        QVERIFY(!vm->StatusLine().contains(QStringLiteral("update")));
    }

    // Offline with no copy to fall back on, there is no earlier check to show: the window says
    // so instead of promising the last successful check.
    void firstStartOffline_hasNoCatalog_untilOneArrives()
    {
        // Removes any cached catalog so the failing first refresh has nothing to fall back on.
        QFile::remove(m_home->DataFolder() + QStringLiteral("/catalog.json"));
        CannedResponse failure;
        failure.Status = 503;
        m_server->Serve("/catalog.json", failure);
        const auto vm = Make();
        // Counts every announced change of HasCatalog across the three refreshes.
        QSignalSpy hasCatalog(vm.get(), &MainViewModel::hasCatalogChanged);
        Refresh(*vm);
        QVERIFY(vm->IsOffline());
        QVERIFY(!vm->HasCatalog());
        // HasCatalog was false before and stays false, so no change is announced.
        QCOMPARE(hasCatalog.count(), 0);

        ServeCatalog({Plugin("a-comp", "Comp", "2.0.0")});
        Refresh(*vm);
        QVERIFY(!vm->IsOffline());
        QVERIFY(vm->HasCatalog());
        // The first catalog to arrive flips HasCatalog, and the change is announced exactly once.
        QCOMPARE(hasCatalog.count(), 1);

        // From now on the site being down shows the cached copy.
        m_server->Serve("/catalog.json", failure);
        Refresh(*vm);
        QVERIFY(vm->IsOffline());
        QVERIFY(vm->HasCatalog());
    }

    void windowPlace_isKeptThroughEverySave()
    {
        AppSettings settings;
        // A saved place with a negative first value must come back unchanged.
        settings.Window = WindowState{-1200, 50, 1000, 700, true};
        SaveSettings(settings);
        const auto vm = Make();
        QCOMPARE(vm->SavedWindow(), settings.Window);

        // Whatever the view change writes, the stored window must stay as loaded.
        vm->SetViewMode(ViewMode::Table);
        QCOMPARE(SettingsStore(m_home->DataFolder()).Load().Window, settings.Window);

        const WindowState moved{30, 40, 800, 600, false};
        // The load right after this call sees the moved place and the Table view together, so
        // remembering the window writes the whole pending state at once.
        vm->RememberWindow(moved);
        const AppSettings saved = SettingsStore(m_home->DataFolder()).Load();
        QCOMPARE(saved.Window, std::optional(moved));
        QCOMPARE(saved.View, QStringLiteral("Table"));
    }

    void refreshWithoutCatalog_emptiesTheRows_andSavesNothing()
    {
        ServeCatalog({Plugin("a-comp", "Comp", "2.0.0")});
        WriteUninstallEntries(m_prefix->path(), {{"a-comp", "1.0.0"}});
        const auto vm = Make();
        Refresh(*vm);
        QCOMPARE(vm->UpdatesAvailable(), 1);
        // With no cached copy, the failing refresh below has no catalog at all.
        QFile::remove(m_home->DataFolder() + QStringLiteral("/catalog.json")); // no cached copy
        const QByteArray settings = ReadFile(SettingsFile());

        CannedResponse missing;
        missing.Status = 404;
        // A 404 rather than a 503: a missing catalog also ends offline with empty rows.
        m_server->Serve("/catalog.json", missing);
        Refresh(*vm);
        QCOMPARE(vm->Rows()->Count(), 0);
        QCOMPARE(vm->UpdatesAvailable(), 0);
        QVERIFY(vm->IsOffline());
        QVERIFY(!vm->StatusLine().isEmpty());
        QVERIFY(!vm->StatusLine().startsWith(QStringLiteral("Checking")));
        // A refresh without a catalog writes no settings, so the file's bytes are unchanged.
        QCOMPARE(ReadFile(SettingsFile()), settings);
        QVERIFY(!vm->IsBusy());
    }

    void refreshWhileBusy_runsOnceMoreAfterIt()
    {
        // The 400 ms delay keeps the first refresh running while the next calls arrive.
        ServeCatalog({Plugin("a-comp", "Comp", "2.0.0")}, std::chrono::milliseconds(400));
        const auto vm = Make();
        QSignalSpy canExecute(vm->RefreshCommand(), &AsyncCommand::canExecuteChanged);
        QFuture<void> first = vm->RefreshAsync();
        // The refresh starts on the call itself, so the view model is busy before its future
        // finishes.
        QVERIFY(vm->IsBusy());
        QVERIFY(!vm->RefreshCommand()->CanExecute());
        // While checking, the status line names the site's host followed by an ellipsis.
        QCOMPARE(vm->StatusLine(), QStringLiteral("Checking 127.0.0.1\u2026"));
        vm->RefreshCommand()->Execute(); // cannot execute: nothing happens
        // Only the change at the start of the refresh has been announced; the refused Execute adds
        // none.
        QCOMPARE(canExecute.count(), 1);

        // Asked for twice while the first runs (two installs ending): one more refresh, after it.
        QFuture<void> second = vm->RefreshAsync();
        QFuture<void> third = vm->RefreshAsync();
        QVERIFY(!second.isFinished());
        QVERIFY(Await(first));
        // One hit so far: the second and third requests wait as a single queued refresh.
        QCOMPARE(m_server->HitCount("/catalog.json"), 1);
        // An em dash, because nothing was installed when the first refresh looked.
        QCOMPARE(vm->Rows()->ItemAt<ProductRowViewModel>(0)->InstalledVersion(), QStringLiteral("\u2014"));
        QVERIFY(!second.isFinished()); // the queued one runs now, its catalog 400 ms away
        QVERIFY(vm->IsBusy());

        // What an install changed after the first refresh had looked: the second one sees it.
        WriteUninstallEntries(m_prefix->path(), {{"a-comp", "1.0.0"}});
        QVERIFY(Await(second));
        QVERIFY(Await(third));
        QVERIFY(!vm->IsBusy());
        // Two hits in all: the three requests made two refreshes.
        QCOMPARE(m_server->HitCount("/catalog.json"), 2);
        QCOMPARE(vm->Rows()->ItemAt<ProductRowViewModel>(0)->InstalledVersion(), QStringLiteral("1.0.0"));
        QCOMPARE(vm->UpdatesAvailable(), 1);
        QVERIFY(vm->RefreshCommand()->CanExecute());
        QCOMPARE(canExecute.count(), 4); // at the start and at the end of each
    }

    void showModal_opensTheFirstChangelog()
    {
        // Set before Make, with the other variables in the test's ScopedEnv, which cleanup
        // restores.
        m_env->Set("QUENMARK_SHOW_MODAL", QByteArray("1"));
        // EQ at 2.0.0 and Verb at 3.0.0 each have an update over the installed 1.0.0, and Comp
        // does not. The overlay opens for EQ, the first of them in name order.
        ServeCatalog({Plugin("a-comp", "Comp", "1.0.0"), Plugin("b-eq", "EQ", "2.0.0"), Plugin("c-verb", "Verb", "3.0.0")});
        WriteUninstallEntries(m_prefix->path(), {{"a-comp", "1.0.0"}, {"b-eq", "1.0.0"}, {"c-verb", "1.0.0"}});
        const auto vm = Make();
        vm->SetFilterAddOnsCommand()->Execute(); // the filter plays no part
        Refresh(*vm);
        QVERIFY(vm->ChangelogVisible());
        QVERIFY(vm->ChangelogProduct());
        QCOMPARE(vm->ChangelogProduct()->Name(), QStringLiteral("EQ"));

        // The overlay keeps showing its row after a refresh replaced it, until closed.
        vm->CloseChangelogCommand()->Execute();
        QVERIFY(!vm->ChangelogVisible());
        // Closing hides the overlay but keeps the product it showed.
        QCOMPARE(vm->ChangelogProduct()->Name(), QStringLiteral("EQ"));
    }

    void withoutShowModal_theOverlayStaysClosed()
    {
        ServeCatalog({Plugin("b-eq", "EQ", "2.0.0")});
        WriteUninstallEntries(m_prefix->path(), {{"b-eq", "1.0.0"}});
        const auto vm = Make();
        Refresh(*vm);
        QVERIFY(!vm->ChangelogVisible());
        QVERIFY(!vm->ChangelogProduct());
        // A row's own command opens the overlay for that very row object.
        vm->Rows()->ItemAt<ProductRowViewModel>(0)->ShowChangelogCommand()->Execute();
        QVERIFY(vm->ChangelogVisible());
        QCOMPARE(vm->ChangelogProduct(), vm->Rows()->ItemAt<ProductRowViewModel>(0));
    }

    void catalogNames_forDescriptions()
    {
        // The description names EQ and The Comp. c-blank's name is only white space, so it stays
        // out of CatalogNames.
        ServeCatalog({ProductJson("a-comp", "The Comp", "vst3", "1.0.0", ReleaseJson("1.0.0", "plugin"),
                                  R"(, "description": "Pairs with EQ and The Comp.")"),
                      Plugin("b-eq", "EQ"), Plugin("c-blank", "  ")});
        const auto vm = Make();
        Refresh(*vm);
        QCOMPARE(vm->CatalogNames(), (QList<QString>{"The Comp", "EQ"}));
        const ProductRowViewModel* row = vm->AllRows().constLast();
        QCOMPARE(row->Name(), QStringLiteral("The Comp"));
        QVERIFY(row->HasDescription());
        const QVariantList parts = row->DescriptionPartsList();
        // Five parts: text, EQ, text, The Comp, text. The product name comes back with a
        // non-breaking space, U+00A0, in place of its space.
        QCOMPARE(parts.size(), 5);
        QCOMPARE(parts[1].toMap()[QStringLiteral("Text")].toString(), QStringLiteral("EQ"));
        QVERIFY(parts[3].toMap()[QStringLiteral("IsProductName")].toBool());
        QCOMPARE(parts[3].toMap()[QStringLiteral("Text")].toString(), QStringLiteral("The\u00A0Comp"));
    }

    void droppedRow_livesUntilItsActionHasEnded()
    {
        ServeCatalog({Plugin("a-comp", "Comp")});
        CannedResponse slow; // longer than the catalog says: the download fails its check
        slow.ContentType = "application/octet-stream";
        // Forty bytes in pieces of four, 40 ms apart, so the download takes about 400 ms, long
        // enough for a refresh to run meanwhile.
        slow.Body = std::string(40, 'x');
        slow.PieceSize = 4;
        slow.PieceDelay = std::chrono::milliseconds(40);
        m_server->Serve("/dl/plugin-1.0.0.exe", slow);
        const auto vm = Make();
        Refresh(*vm);
        // QPointer turns null once the row object is deleted, which the last check waits for.
        QPointer<ProductRowViewModel> row = vm->AllRows().constFirst();
        bool failed = false;
        connect(row, &ProductRowViewModel::hasOperationErrorChanged, this, [&] { failed = true; });
        // The download starts against the slow answer and keeps the row busy.
        row->GetItCommand()->Execute();
        QVERIFY(row->IsBusy());

        ServeCatalog({Plugin("a-comp", "Comp II")}); // the product changed: its row is rebuilt
        Refresh(*vm); // replaces the row while the action runs
        QVERIFY(vm->AllRows().constFirst() != row);
        // Delivers pending deferred deletions now, so a row released by the refresh would already
        // be gone; this one must still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(row);
        // The slow download then fails, and the replaced row still receives that failure.
        QTRY_VERIFY(failed);
        QTRY_VERIFY(row.isNull()); // released once its action has ended
    }

    // ---- finding and sorting ----------------------------------------------------------------

    void search_byName_withTheFilter_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<ProductFilter>("filter");
        QTest::addColumn<QStringList>("expected");
        const QStringList hall{"The Hall", "The Hall \u2014 Pack"};
        const QStringList all{"Caf\u00E9 Noir", "The Hall", "The Hall \u2014 Pack", "The Ninefold"};
        // The search ignores case, surrounding white space (including the ideographic U+3000),
        // accents on either side, decomposed accents and full-width forms. The dash in an add-on
        // name is searchable like any letter.
        QTest::newRow("empty") << "" << ProductFilter::All << all;
        QTest::newRow("white space only") << " \t\u3000" << ProductFilter::All << all;
        QTest::newRow("as written") << "The Hall" << ProductFilter::All << hall;
        QTest::newRow("lower case") << "the hall" << ProductFilter::All << hall;
        QTest::newRow("capitals") << "HALL" << ProductFilter::All << hall;
        QTest::newRow("an accent the name lacks") << "H\u0101ll" << ProductFilter::All << hall;
        QTest::newRow("space around") << "  hall " << ProductFilter::All << hall;
        QTest::newRow("without the name's accent") << "CAFE" << ProductFilter::All << QStringList{"Caf\u00E9 Noir"};
        QTest::newRow("the accent decomposed") << "cafe\u0301 n" << ProductFilter::All << QStringList{"Caf\u00E9 Noir"};
        QTest::newRow("full-width letters") << "\uFF2E\uFF29\uFF2E\uFF25" << ProductFilter::All << QStringList{"The Ninefold"};
        QTest::newRow("the add-on's dash") << "\u2014" << ProductFilter::All << QStringList{"The Hall \u2014 Pack"};
        QTest::newRow("nothing matches") << "zither" << ProductFilter::All << QStringList();
        QTest::newRow("with the plug-ins filter") << "hall" << ProductFilter::Plugins << QStringList{"The Hall"};
        QTest::newRow("with the add-ons filter") << "hall" << ProductFilter::AddOns << QStringList{"The Hall \u2014 Pack"};
        // The Hall is a plug-in and its pack an add-on, so neither is standalone.
        QTest::newRow("with the standalone filter") << "hall" << ProductFilter::Standalone << QStringList();
        QTest::newRow("empty, with a filter") << "" << ProductFilter::Plugins << QStringList{"The Hall", "The Ninefold"};
    }

    void search_byName_withTheFilter()
    {
        QFETCH(QString, search);
        QFETCH(ProductFilter, filter);
        QFETCH(QStringList, expected);
        const QByteArray addOns = R"(, "addons": [ { "id": "pack", "name": "Pack", "component": "pack", "win": { "appId": "HallPack" } } ])";
        const QByteArray releases = ReleaseJson("2.0.0", "plugin") + ", " + ReleaseJson("2.0.0", "pack", "none", "dl/pack-2.0.0.exe");
        ServeCatalog({ProductJson("the-hall", "The Hall", "vst3", "2.0.0", releases, addOns),
                      ProductJson("cafe", "Caf\u00E9 Noir", "app", "1.0.0", ReleaseJson("1.0.0", "app")),
                      Plugin("nine", "The Ninefold", "3.0.0")});
        // The Hall and The Ninefold are installed at 1.0.0 against 2.0.0 and 3.0.0, giving the two
        // updates; the pack and the app are not installed.
        WriteUninstallEntries(m_prefix->path(), {{"the-hall", "1.0.0"}, {"nine", "1.0.0"}});
        const auto vm = Make();
        Refresh(*vm);
        const QString statusLine = vm->StatusLine();
        const int updates = vm->UpdatesAvailable();
        QCOMPARE(updates, 2);
        // Removed so that what SetFilter writes forms the baseline compared below.
        QFile::remove(SettingsFile());

        // The search and the filter apply together, whichever is set first.
        vm->SetFilter(filter);
        const QByteArray settingsBefore = QFile::exists(SettingsFile()) ? ReadFile(SettingsFile()) : QByteArray();
        QSignalSpy searchChanged(vm.get(), &MainViewModel::searchTextChanged);
        QStringList namesWhenAnnounced;
        connect(vm.get(), &MainViewModel::searchTextChanged, this, [&] { namesWhenAnnounced = Names(*vm); });
        vm->SetSearchText(search);
        QCOMPARE(Names(*vm), expected);
        QCOMPARE(vm->SearchText(), search);
        // An empty search equals the search already set, so it announces nothing.
        QCOMPARE(searchChanged.count(), search.isEmpty() ? 0 : 1);
        if (!search.isEmpty())
            QCOMPARE(namesWhenAnnounced, expected); // the rows are chosen before the change is told
        vm->SetSearchText(search); // unchanged: nothing happens
        QCOMPARE(searchChanged.count(), search.isEmpty() ? 0 : 1);
        // What one types to find a product is not a choice to keep.
        QCOMPARE(QFile::exists(SettingsFile()) ? ReadFile(SettingsFile()) : QByteArray(), settingsBefore);

        // Switching away and back reapplies the filter while the search stays set.
        vm->SetFilter(ProductFilter::All);
        vm->SetFilter(filter);
        QCOMPARE(Names(*vm), expected);

        // The search narrows what is shown, not what is counted.
        QCOMPARE(vm->UpdatesAvailable(), updates);
        QCOMPARE(vm->StatusLine(), statusLine);
        // AllRows keeps all four rows, whatever the search hides.
        QCOMPARE(vm->AllRows().size(), 4);

        // A refresh keeps the search.
        Refresh(*vm);
        QCOMPARE(Names(*vm), expected);
    }

    // Six rows whose columns tie in many ways. "alpha" arrives after the first refresh, so it is
    // new and leads the list's own order.
    void ServeSortingCatalog(bool withAlpha)
    {
        // The Hall (1.10.0, installed 1.9.0) has the one update. The Ninefold and Wide are up to
        // date at 1.9.0. Sheet Editor and Keys are apps that are not installed. alpha is a plug-in
        // at 1.10.0, not installed.
        QList<QByteArray> products{
            ProductJson("c-editor", "Sheet Editor", "app", "2.0.0", ReleaseJson("2.0.0", "app")),
            Plugin("a-hall", "The Hall", "1.10.0"),
            Plugin("b-nine", "The Ninefold", "1.9.0"),
            ProductJson("d-keys", "\U0001F3B9 Keys", "app", "1.9.0", ReleaseJson("1.9.0", "app")),
            Plugin("e-wide", "\uFF37ide", "1.9.0"),
        };
        if (withAlpha)
            products.append(Plugin("f-alpha", "alpha", "1.10.0"));
        ServeCatalog(products);
        WriteUninstallEntries(m_prefix->path(), {{"a-hall", "1.9.0"}, {"b-nine", "1.9.0"}, {"e-wide", "1.9.0"}});
    }

    void sort_byEachColumn_bothWays_stably_data()
    {
        QTest::addColumn<SortColumn>("column");
        QTest::addColumn<QStringList>("ascending");
        QTest::addColumn<QStringList>("descending");
        const QString keys = QStringLiteral("\U0001F3B9 Keys");
        const QString wide = QStringLiteral("\uFF37ide");
        // By UTF-16 code unit: capitals before small letters, a surrogate pair (U+D83C...) before
        // U+FF37, though its code point is the greater.
        QTest::newRow("name") << SortColumn::Name
                              << QStringList{"Sheet Editor", "The Hall", "The Ninefold", "alpha", keys, wide}
                              << QStringList{wide, keys, "alpha", "The Ninefold", "The Hall", "Sheet Editor"};
        // Ties keep the list's own order in both directions: not reversed.
        QTest::newRow("type") << SortColumn::Type
                              << QStringList{"alpha", "The Hall", "The Ninefold", wide, "Sheet Editor", keys}
                              << QStringList{"Sheet Editor", keys, "alpha", "The Hall", "The Ninefold", wide};
        // Ascending runs from not installed, to up to date, to an update. Descending reverses the
        // groups but keeps the list's own order inside each.
        QTest::newRow("status") << SortColumn::Status
                                << QStringList{"alpha", "Sheet Editor", keys, "The Ninefold", wide, "The Hall"}
                                << QStringList{"The Hall", "The Ninefold", wide, "alpha", "Sheet Editor", keys};
        // Versions as numbers: 1.9 before 1.10.
        QTest::newRow("available") << SortColumn::Available
                                   << QStringList{"The Ninefold", keys, wide, "alpha", "The Hall", "Sheet Editor"}
                                   << QStringList{"Sheet Editor", "alpha", "The Hall", "The Ninefold", keys, wide};
    }

    void sort_byEachColumn_bothWays_stably()
    {
        QFETCH(SortColumn, column);
        QFETCH(QStringList, ascending);
        QFETCH(QStringList, descending);
        // Two refreshes, the second adding alpha, so that alpha is new and leads the list's own
        // order.
        ServeSortingCatalog(false);
        const auto vm = Make();
        Refresh(*vm);
        ServeSortingCatalog(true);
        Refresh(*vm);
        const QString keys = QStringLiteral("\U0001F3B9 Keys");
        const QString wide = QStringLiteral("\uFF37ide");
        // The list's own order: the new alpha first, then the rest by name.
        const QStringList own{"alpha", "Sheet Editor", "The Hall", "The Ninefold", keys, wide};
        QCOMPARE(Names(*vm), own);
        // No sort is chosen before any command runs.
        QCOMPARE(vm->SortColumn(), SortColumn::None);

        // Indexed by the enum's value: slot 0 stands for None, so Name to Available must be 1 to 4
        // in that order.
        Command* const commands[] = {nullptr, vm->SortByNameCommand(), vm->SortByTypeCommand(),
                                     vm->SortByStatusCommand(), vm->SortByAvailableCommand()};
        Command* const command = commands[int(column)];
        QSignalSpy columnChanged(vm.get(), &MainViewModel::sortColumnChanged);
        QSignalSpy directionChanged(vm.get(), &MainViewModel::sortDescendingChanged);

        command->Execute();
        QCOMPARE(Names(*vm), ascending);
        QCOMPARE(vm->SortColumn(), column);
        QCOMPARE(vm->SortColumnName(), MemberName(column));
        QVERIFY(!vm->SortDescending());
        QCOMPARE(columnChanged.count(), 1);
        // A first choice of column announces the column but not the direction, which stays
        // ascending.
        QCOMPARE(directionChanged.count(), 0);

        command->Execute(); // the same column again reverses
        QCOMPARE(Names(*vm), descending);
        QVERIFY(vm->SortDescending());
        QCOMPARE(columnChanged.count(), 1);
        QCOMPARE(directionChanged.count(), 1);

        // The order holds under a search.
        vm->SetSearchText(QStringLiteral("e"));
        QStringList searched = descending;
        // The expected list keeps the descending order and drops names without a small e; alpha is
        // the only one dropped.
        searched.removeIf([](const QString& name) { return !name.contains(QLatin1Char('e')); });
        QCOMPARE(Names(*vm), searched);
        vm->SetSearchText(QString());

        command->Execute(); // and once more, back
        QCOMPARE(Names(*vm), ascending);
        QVERIFY(!vm->SortDescending());

        // Another column starts ascending.
        Command* const other = column == SortColumn::Name ? vm->SortByTypeCommand() : vm->SortByNameCommand();
        // Executing it again first leaves the column descending, so the switch to the other column
        // shows that a new column starts ascending regardless.
        command->Execute();
        other->Execute();
        QVERIFY(!vm->SortDescending());
        QVERIFY(vm->SortColumn() != column);

        // The counters and the list's own order are the refresh's, whatever the sort.
        QCOMPARE(vm->UpdatesAvailable(), 1);
        QCOMPARE(vm->NewProductsAvailable(), 1);
        // AllRows keeps the list's own order, with the new alpha first, whatever sort the view
        // uses.
        QCOMPARE(vm->AllRows().constFirst()->Name(), QStringLiteral("alpha"));
    }

    void sort_isKeptAcrossARestart()
    {
        ServeSortingCatalog(true); // the first run: nothing is new, the list's own order is by name
        // Descending by available version: Sheet Editor at 2.0.0 comes first. The two 1.10.0 rows
        // follow in the list's own order, The Hall before alpha because capitals sort first by
        // code unit. The three 1.9.0 rows come last.
        const QStringList descending{"Sheet Editor", "The Hall", "alpha", "The Ninefold", "\U0001F3B9 Keys", "\uFF37ide"};
        // Each run's settings are checked once it has ended, when whatever it saves is on disk.
        {
            const auto vm = Make();
            Refresh(*vm);
        }
        // A run that never chose a sort stores no sort member.
        QVERIFY2(!ReadFile(SettingsFile()).contains("\"sort\""), ReadFile(SettingsFile()).constData());
        {
            const auto vm = Make();
            QCOMPARE(vm->SortColumn(), SortColumn::None);
            Refresh(*vm);
            // Twice on the same column gives descending.
            vm->SortByAvailableCommand()->Execute();
            vm->SortByAvailableCommand()->Execute();
            QCOMPARE(Names(*vm), descending);
        }
        // The choice is saved as the column's name and a direction flag.
        QVERIFY(ReadFile(SettingsFile()).endsWith(R"(,"sort":{"column":"Available","descending":true}})"));

        const auto vm = Make();
        // The new view model starts with the kept choice before any rows exist.
        QCOMPARE(vm->SortColumn(), SortColumn::Available);
        QVERIFY(vm->SortDescending());
        Refresh(*vm); // every row built anew, in the kept order
        QCOMPARE(Names(*vm), descending);
        QCOMPARE(SettingsStore(m_home->DataFolder()).Load().Sort, std::optional(SortChoice{"Available", true}));
    }

    void sort_fromTheSettings_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<SortColumn>("column");
        QTest::addColumn<bool>("descending");
        // A column name matches in any letter case, and a number is taken as the enum's value. A
        // name this version lacks gives None, None drops the direction, and a member of the wrong
        // type is ignored.
        QTest::newRow("no member") << QByteArray(R"({"view":"Table"})") << SortColumn::None << false;
        QTest::newRow("another letter case") << QByteArray(R"({"sort":{"column":"sTATUS","descending":true}})")
                                             << SortColumn::Status << true;
        QTest::newRow("a number") << QByteArray(R"({"sort":{"column":"2"}})") << SortColumn::Type << false;
        QTest::newRow("a column this version lacks") << QByteArray(R"({"sort":{"column":"Installed","descending":true}})")
                                                     << SortColumn::None << false;
        QTest::newRow("the list's own order, reversed") << QByteArray(R"({"sort":{"column":"None","descending":true}})")
                                                        << SortColumn::None << false;
        QTest::newRow("wrong shape") << QByteArray(R"({"sort":{"column":["Name"]},"view":"Table"})") << SortColumn::None
                                     << false;
    }

    void sort_fromTheSettings()
    {
        QFETCH(QByteArray, file);
        WriteBytes(SettingsFile(), file);
        const auto vm = Make();
        QTEST(vm->SortColumn(), "column");
        QTEST(vm->SortDescending(), "descending");
        QCOMPARE(ReadFile(SettingsFile()), file); // nothing saved while constructing
    }

    // A refresh that finds the products as they were keeps every row object and tells the views
    // nothing; a changed product gets a new row in its predecessor's place (one data change), a
    // new product is inserted, a gone one removed. The action state goes with the product anyway.
    void refresh_keepsUnchangedRows_inPlace()
    {
        ServeCatalog({Plugin("a-comp", "Comp"), Plugin("b-eq", "EQ"), Plugin("c-verb", "Verb")});
        const auto vm = Make();
        Refresh(*vm);
        const QList<QObject*> before = vm->Rows()->Items();
        QCOMPARE(before.size(), 3);

        QSignalSpy reset(vm->Rows(), &QAbstractItemModel::modelReset);
        QSignalSpy removed(vm->Rows(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(vm->Rows(), &QAbstractItemModel::rowsInserted);
        QSignalSpy moved(vm->Rows(), &QAbstractItemModel::rowsMoved);
        QSignalSpy changed(vm->Rows(), &QAbstractItemModel::dataChanged);
        // The same catalog again, so every row matches its predecessor.
        Refresh(*vm);
        // Compared as pointers only: a row that was not kept is gone by now.
        QVERIFY2(vm->Rows()->Items() == before, "the rows are other objects");
        // AllRows too holds the same objects in the same order.
        QVERIFY2(QList<QObject*>(vm->AllRows().cbegin(), vm->AllRows().cend()) == before, "the rows are other objects");
        QCOMPARE(reset.count() + removed.count() + inserted.count() + moved.count() + changed.count(), 0);
        // Kept rows are not let go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(vm->Rows()->Items() == before);

        // The EQ operation is taken before its row is rebuilt; the new row must hold the same
        // object.
        const ProductOperation* eqOperation = vm->OperationFor(QStringLiteral("b-eq"));
        // EQ changes (installed, with a newer release), Verb goes, Amp comes (a new product).
        ServeCatalog({Plugin("a-comp", "Comp"), Plugin("b-eq", "EQ", "2.0.0"), Plugin("d-amp", "Amp")});
        WriteUninstallEntries(m_prefix->path(), {{"b-eq", "1.0.0"}});
        // EQ changes, Verb goes and Amp comes in a single refresh, yet no reset is sent.
        Refresh(*vm);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(Names(*vm), (QStringList{"Amp", "Comp", "EQ"})); // the new product first
        QVERIFY2(vm->Rows()->At(1) == before.at(0), "Comp was not kept");
        QVERIFY2(vm->Rows()->At(2) != before.at(1), "EQ was not rebuilt");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 1); // where EQ was before Amp came
        // Verb's removal and Amp's insertion arrive as one signal each.
        QCOMPARE(removed.count(), 1);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(vm->Rows()->ItemAt<ProductRowViewModel>(2)->Operation(), eqOperation);
    }

    // A filter switch removes the rows that go and inserts those that come, in runs; the rows that
    // stay are the same objects, never removed and inserted again.
    void filter_movesOnlyTheRowsThatChange()
    {
        ServeCatalog({Plugin("a-comp", "Comp"), ProductJson("b-dub", "Dubber", "app", "1.0.0", ReleaseJson("1.0.0", "app")),
                      Plugin("c-eq", "EQ"), ProductJson("d-mixer", "Mixer", "app", "1.0.0", ReleaseJson("1.0.0", "app")),
                      Plugin("e-verb", "Verb")});
        const auto vm = Make();
        Refresh(*vm);
        const QList<QObject*> all = vm->Rows()->Items();
        QCOMPARE(Names(*vm), (QStringList{"Comp", "Dubber", "EQ", "Mixer", "Verb"}));

        QSignalSpy reset(vm->Rows(), &QAbstractItemModel::modelReset);
        QSignalSpy removed(vm->Rows(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(vm->Rows(), &QAbstractItemModel::rowsInserted);
        // rowsRemoved and rowsInserted carry the parent, the first row and the last row; each pair
        // holds the first and the last.
        const auto ranges = [](const QSignalSpy& spy) {
            QList<std::pair<int, int>> out;
            for (const QList<QVariant>& args : spy)
                out.append({args.at(1).toInt(), args.at(2).toInt()});
            return out;
        };

        vm->SetFilter(ProductFilter::Plugins);
        QCOMPARE(Names(*vm), (QStringList{"Comp", "EQ", "Verb"}));
        QVERIFY2(vm->Rows()->Items() == (QList<QObject*>{all[0], all[2], all[4]}), "the rows are other objects");
        // The later run goes first, which leaves Dubber at index 1 when it is removed.
        QCOMPARE(ranges(removed), (QList<std::pair<int, int>>{{3, 3}, {1, 1}})); // Mixer, then Dubber
        QCOMPARE(inserted.count(), 0);

        removed.clear();
        vm->SetFilter(ProductFilter::All);
        // Back to All, the same five objects return in their original order.
        QVERIFY2(vm->Rows()->Items() == all, "the rows are other objects");
        QCOMPARE(removed.count(), 0);
        // Inserted from the top: Dubber at 1, then Mixer at 3, counted with Dubber already back in
        // place.
        QCOMPARE(ranges(inserted), (QList<std::pair<int, int>>{{1, 1}, {3, 3}}));
        QCOMPARE(reset.count(), 0);
    }

    // Filter switches in a burst are written once, a moment after the last, with the same bytes an
    // immediate write has; what is still unwritten when the view model goes is written then.
    void settings_writtenOnceAfterABurst_sameBytes()
    {
        ServeCatalog({Plugin("a-comp", "Comp")});
        QByteArray expected;
        {
            const auto vm = Make();
            Refresh(*vm);
            QFile::remove(SettingsFile());
            vm->SetFilter(ProductFilter::Plugins);
            vm->SetFilter(ProductFilter::Standalone);
            vm->SetViewMode(ViewMode::Table);
            vm->SetFilter(ProductFilter::AddOns);
            QVERIFY(!QFile::exists(SettingsFile())); // nothing written during the burst
            QVERIFY(vm->HasUnsavedSettings());
            // Waits for the one write that follows the last switch; afterwards nothing is pending.
            QTRY_VERIFY(QFile::exists(SettingsFile()));
            QVERIFY(!vm->HasUnsavedSettings());

            // The same state saved at once into another folder gives the bytes the delayed write
            // must match.
            const QTemporaryDir other;
            AppSettings settings;
            settings.Filter = QStringLiteral("AddOns");
            settings.View = QStringLiteral("Table");
            // a-comp is known from the refresh above.
            settings.KnownProducts = {QStringLiteral("a-comp")};
            SettingsStore(other.path()).Save(settings);
            expected = ReadFile(other.path() + QStringLiteral("/settings.json"));
            QCOMPARE(ReadFile(SettingsFile()), expected);

            QFile::remove(SettingsFile());
            // Left pending on purpose; the destruction at the end of the scope must write it.
            vm->SetFilter(ProductFilter::All);
        }
        QVERIFY(ReadFile(SettingsFile()).contains(R"("filter":"All")")); // written on the way out
    }

    void appVersion_threeComponents()
    {
        // A fourth component is dropped, a missing third is added as 0, and an empty string gives
        // 0.1.0.
        QCOMPARE(MainViewModel::ThreeComponentVersion(QStringLiteral("1.3.7.0")), QStringLiteral("1.3.7"));
        QCOMPARE(MainViewModel::ThreeComponentVersion(QStringLiteral("2.1")), QStringLiteral("2.1.0"));
        QCOMPARE(MainViewModel::ThreeComponentVersion(QString()), QStringLiteral("0.1.0"));
    }
};

QUENMARK_VIEWMODEL_TEST_CLASS(MainViewModelTests)
#include "MainViewModelTests.moc"
