// "Update all" through the main view model against a loopback site: downloads at most three at a
// time (the server counts the requests it holds at once), installers one at a time (the stand-in
// for Wine records when each starts and ends), the program's own update last, breaking updates only
// when ticked, a failure that does not stop the rest, the summary, and Cancel.
// Wine is replaced at the platform boundary by a script named in $WINE.

#include "ViewModels/MainViewModel.h"

#include "Support/LoopbackServer.h"
#include "ViewModelTestSupport.h"

#include <QPointer>
#include <QThreadPool>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>

using namespace Quenmark;
using namespace Quenmark::Testing;
using namespace std::chrono_literals;

namespace {

// Requests the server is holding right now, and the most it held at once.
struct Concurrency {
    std::atomic<int> Active = 0;
    std::atomic<int> Peak = 0;
};

const QString BreakingNote = QStringLiteral(
    "Heads up: this changes how projects you've already saved will sound. Finish any mix you have open before updating.");

// Release 2.0.0 of an application with one unsigned "win" installer whose size and digest are
// those of `bytes`.
QByteArray AppRelease(const QByteArray& file, const QByteArray& bytes, const QByteArray& soundChange)
{
    QByteArray json = "{ \"version\": \"2.0.0\", \"date\": \"2026-12-01\", \"soundChange\": \"" + soundChange;
    json += "\", \"summary\": \"Second.\", \"artifacts\": [ { \"component\": \"app\", \"os\": \"win\", ";
    json += "\"variant\": \"installer\", \"file\": \"" + file + "\", \"bytes\": " + QByteArray::number(bytes.size());
    json += ", \"sha256\": \"" + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    return json + "\", \"signed\": false } ] }";
}

} // namespace

class UpdateAllTests : public QObject, private SiteFixture {
    Q_OBJECT

private:
    std::shared_ptr<Concurrency> m_downloads;
    QList<QByteArray> m_products;
    QList<std::pair<QString, QString>> m_installed;
    QList<int> m_quits;

    // An installed application "id" at 1.0.0 with a verified 2.0.0 installer on the site, whose
    // request the server holds for `hold` before it answers. `corrupt`: the catalog's digest is of
    // other bytes. The program's own entry ("quenmark-installer") is not installed but newer.
    QByteArray AddApp(const QByteArray& id, const QByteArray& name, std::chrono::milliseconds hold = 300ms,
                      bool corrupt = false, const QByteArray& soundChange = "none")
    {
        const QByteArray bytes(1000, char('a' + m_products.size()));
        const QByteArray file = "dl/" + id + "-setup.exe";
        m_server->Handle("/" + file.toStdString(),
                         [downloads = m_downloads, server = m_server.get(), bytes, hold](const RecordedRequest&) {
                             const int now = ++downloads->Active;
                             int peak = downloads->Peak;
                             while (now > peak && !downloads->Peak.compare_exchange_weak(peak, now)) {
                             }
                             server->Pause(hold);
                             --downloads->Active;
                             CannedResponse reply;
                             reply.ContentType = "application/octet-stream";
                             reply.Body = bytes.toStdString();
                             return reply;
                         });
        const QByteArray announced = corrupt ? QByteArray(bytes.size(), 'z') : bytes;
        const QByteArray release = AppRelease(file, announced, soundChange);
        m_products.append(ProductJson(id, name, "app", "2.0.0", release));
        if (id != "quenmark-installer")
            m_installed.append({QString::fromUtf8(id), QStringLiteral("1.0.0")});
        return "/" + file;
    }

    std::unique_ptr<MainViewModel> Make()
    {
        CannedResponse catalog;
        catalog.Body = CatalogJson(m_products).toStdString();
        m_server->Serve("/catalog.json", catalog);
        WriteUninstallEntries(Prefix(), m_installed);
        MainServices services = SiteServices();
        services.Quit = [this](int code) { m_quits.append(code); };
        auto vm = std::make_unique<MainViewModel>(std::move(services));
        if (!Await(vm->RefreshAsync()))
            return nullptr;
        return vm;
    }

    static QStringList ItemNames(const UpdateAll& all)
    {
        QStringList names;
        for (QObject* item : all.Items()->Items())
            names.append(static_cast<UpdateAllItem*>(item)->Name());
        return names;
    }

    // Runs the confirmation as it opens (every safe update ticked) and waits for the summary.
    static bool RunAll(UpdateAll& all)
    {
        all.UpdateAllCommand()->Execute();
        if (!all.IsConfirming())
            return false;
        all.ConfirmCommand()->Execute();
        return QTest::qWaitFor([&] { return !all.IsRunning(); }, 60000);
    }

private slots:
    // Downloads run on the global pool, which has one thread per core: on a two-core machine only
    // two can run at once. The batch's own limit of three is what these tests look at.
    void initTestCase()
    {
        QThreadPool* pool = QThreadPool::globalInstance();
        pool->setMaxThreadCount(std::max(pool->maxThreadCount(), 8));
    }

    void init()
    {
        SetUpSite();
        m_downloads = std::make_shared<Concurrency>();
        m_products.clear();
        m_installed.clear();
        m_quits.clear();

        // Wine's stand-in: writes "start" and "end" around a short run (a run of its own that
        // another installer could overlap), or, while $FAKE_WINE_HOLD names a missing file, keeps
        // running until it appears (at most 60 s, so that nothing outlives a failed test long).
        FakeWine::Install(*m_env, m_dir->path(),
                          QByteArray("name=${1##*/}\nprintf 'start %s\\n' \"$name\" >> \"$FAKE_WINE_LOG\"\nsleep 0.2\n")
                              + FakeWine::HoldLoop
                              // (the program's own installer is not waited for: its test may be gone by then)
                              + "[ -d \"${FAKE_WINE_LOG%/*}\" ] && printf 'end %s\\n' \"$name\" >> \"$FAKE_WINE_LOG\"\n");
        m_env->Set("QUENMARK_SHOW_MODAL", std::nullopt);
    }

    void cleanup()
    {
        ReleaseInstallers(); // nothing of a failed test keeps running
        TearDownSite();
    }

    void summary_text_data()
    {
        QTest::addColumn<int>("updated");
        QTest::addColumn<QStringList>("failed"); // name, message, name, message, ...
        QTest::addColumn<int>("cancelled");
        QTest::addColumn<QString>("expected");
        QTest::newRow("all updated") << 3 << QStringList() << 0 << QStringLiteral("3 updated");
        QTest::newRow("one failed") << 3 << QStringList{"The Hall", "The download doesn't match \u2026"} << 0
                                    << QStringLiteral("3 updated \u00B7 1 failed: The Hall \u2014 The download doesn't match \u2026");
        QTest::newRow("two failed, cancelled")
            << 0 << QStringList{"A", "x.", "B", "y."} << 2
            << QStringLiteral("0 updated \u00B7 2 failed: A \u2014 x.; B \u2014 y. \u00B7 2 cancelled");
    }

    void summary_text()
    {
        QFETCH(int, updated);
        QFETCH(QStringList, failed);
        QFETCH(int, cancelled);
        QFETCH(QString, expected);
        QList<std::pair<QString, QString>> pairs;
        for (qsizetype i = 0; i + 1 < failed.size(); i += 2)
            pairs.append({failed[i], failed[i + 1]});
        QCOMPARE(UpdateAll::SummaryFor(updated, pairs, cancelled), expected);
    }

    void noUpdate_noButton_andAnUpdateWithoutAnInstallerIsNotCounted()
    {
        AddApp("a-editor", "Editor");
        m_installed = {{QStringLiteral("a-editor"), QStringLiteral("2.0.0")}};
        // An update whose release offers no installer: only its page can be opened.
        m_products.append(ProductJson("b-mixer", "Mixer", "app", "3.0.0", AppRelease("dl/x.exe", "x", "none")));
        m_installed.append({QStringLiteral("b-mixer"), QStringLiteral("1.0.0")});
        const auto vm = Make();
        QVERIFY(vm);
        QCOMPARE(vm->UpdatesAvailable(), 1);
        UpdateAll* all = vm->GetUpdateAll();
        QCOMPARE(all->Count(), 0);
        QCOMPARE(all->ButtonLabel(), QStringLiteral("Update all (0)"));
        QVERIFY(!all->UpdateAllCommand()->CanExecute());
    }

    void threeDownloadsAtOnce_oneInstallerAtATime_ownUpdateLast()
    {
        AddApp("quenmark-installer", "Quenmark Installer"); // first in the catalog, still last to run
        for (const char* id : {"a-comp", "b-eq", "c-hall", "d-rafters", "e-verb"})
            AddApp(id, QByteArray("Product ") + char(std::toupper(id[0])));
        const auto vm = Make();
        QVERIFY(vm);
        UpdateAll* all = vm->GetUpdateAll();
        QCOMPARE(all->Count(), 6);
        QCOMPARE(all->ButtonLabel(), QStringLiteral("Update all (6)"));

        all->UpdateAllCommand()->Execute();
        QCOMPARE(ItemNames(*all), (QStringList{"Product A", "Product B", "Product C", "Product D", "Product E",
                                               "Quenmark Installer"}));
        all->ConfirmCommand()->Execute();
        QVERIFY(all->IsRunning());
        QVERIFY(!all->UpdateAllCommand()->CanExecute());
        QVERIFY(QTest::qWaitFor([&] { return !all->IsRunning(); }, 60000));

        QCOMPARE(m_downloads->Peak.load(), UpdateAll::MaxDownloads);
        // One installer at a time: each ends before the next starts; the program's own is last
        // (it is not waited for, and closes the program).
        const QStringList log = WineLog();
        QStringList starts;
        for (qsizetype i = 0; i < log.size(); ++i) {
            if (!log[i].startsWith(QStringLiteral("start ")))
                continue;
            starts.append(log[i].mid(6));
            if (log[i] != QStringLiteral("start quenmark-installer-setup.exe"))
                QCOMPARE(log.value(i + 1), QStringLiteral("end ") + log[i].mid(6));
        }
        QCOMPARE(starts.size(), 6);
        QCOMPARE(starts.last(), QStringLiteral("quenmark-installer-setup.exe"));
        QCOMPARE(m_quits, QList<int>{0});
        QCOMPARE(all->Summary(), QStringLiteral("6 updated"));
        QCOMPARE(vm->StatusLine(), QStringLiteral("6 updated"));
    }

    void aFailureInTheMiddle_theRestGoOn_andTheSummaryNamesIt()
    {
        AddApp("a-editor", "Editor");
        AddApp("b-mixer", "Mixer", 300ms, true);
        AddApp("c-tuner", "Tuner");
        const auto vm = Make();
        QVERIFY(vm);
        UpdateAll* all = vm->GetUpdateAll();
        QVERIFY(RunAll(*all));

        const QString error = RowOf(*vm, QStringLiteral("Mixer"))->OperationErrorText();
        QVERIFY2(error.contains(QStringLiteral("sha256 mismatch")), qPrintable(error));
        QCOMPARE(all->Summary(), QStringLiteral("2 updated \u00B7 1 failed: Mixer \u2014 ") + error);
        QVERIFY(all->HasSummary());
        QCOMPARE(vm->StatusLine(), all->Summary());
        const QStringList log = WineLog();
        QVERIFY(log.contains(QStringLiteral("end a-editor-setup.exe")));
        QVERIFY(log.contains(QStringLiteral("end c-tuner-setup.exe")));
        QVERIFY(!log.contains(QStringLiteral("start b-mixer-setup.exe")));
        QVERIFY(m_quits.isEmpty());

        // Kept until dismissed; a refresh does not take it from the window.
        QVERIFY(Await(vm->RefreshAsync()));
        QVERIFY(all->HasSummary());
        all->DismissSummaryCommand()->Execute();
        QVERIFY(!all->HasSummary());
        QVERIFY(all->UpdateAllCommand()->CanExecute());
    }

    void breakingUpdates_listedWithTheirWarning_takenOnlyWhenTicked_data()
    {
        QTest::addColumn<bool>("ticked");
        QTest::newRow("left unticked") << false;
        QTest::newRow("ticked") << true;
    }

    void breakingUpdates_listedWithTheirWarning_takenOnlyWhenTicked()
    {
        QFETCH(bool, ticked);
        AddApp("a-editor", "Editor");
        const QByteArray hallFile = AddApp("b-hall", "The Hall", 300ms, false, "breaking");
        const auto vm = Make();
        QVERIFY(vm);
        UpdateAll* all = vm->GetUpdateAll();
        all->UpdateAllCommand()->Execute();
        QCOMPARE(ItemNames(*all), (QStringList{"Editor", "The Hall"}));
        auto* editor = all->Items()->ItemAt<UpdateAllItem>(0);
        auto* hall = all->Items()->ItemAt<UpdateAllItem>(1);
        QVERIFY(editor->IsSelected() && !editor->IsBreaking() && editor->Warning().isEmpty());
        QVERIFY(!hall->IsSelected() && hall->IsBreaking());
        QCOMPARE(hall->Warning(), BreakingNote);

        editor->SetIsSelected(false); // nothing ticked: nothing to confirm
        QCOMPARE(all->SelectedCount(), 0);
        QVERIFY(!all->ConfirmCommand()->CanExecute());
        editor->SetIsSelected(true);
        hall->SetIsSelected(ticked);
        QVERIFY(all->ConfirmCommand()->CanExecute());
        all->ConfirmCommand()->Execute();
        QVERIFY(QTest::qWaitFor([&] { return !all->IsRunning(); }, 60000));

        QCOMPARE(m_server->HitCount(hallFile.toStdString()), ticked ? 1 : 0);
        QCOMPARE(WineLog().contains(QStringLiteral("end b-hall-setup.exe")), ticked);
        QCOMPARE(all->Summary(), ticked ? QStringLiteral("2 updated") : QStringLiteral("1 updated"));
        // Ticked in the list is the confirmation: the row asks nothing more.
        QVERIFY(!RowOf(*vm, QStringLiteral("The Hall"))->IsConfirmingBreakingUpdate());
    }

    void cancel_stopsWhatHasNotStarted_andLetsTheRunningInstallerFinish()
    {
        AddApp("a-editor", "Editor", 0ms);
        const QByteArray mixer = AddApp("b-mixer", "Mixer", 20s); // held until cancelled
        AddApp("c-tuner", "Tuner", 20s);
        const QByteArray verb = AddApp("d-verb", "Verb", 20s);
        const QByteArray zither = AddApp("e-zither", "Zither", 20s);
        HoldInstallers();
        const auto vm = Make();
        QVERIFY(vm);
        UpdateAll* all = vm->GetUpdateAll();
        all->UpdateAllCommand()->Execute();
        all->ConfirmCommand()->Execute();

        // Editor's installer runs; Mixer, Tuner and Verb download; Zither has not started.
        QTRY_VERIFY_WITH_TIMEOUT(RowOf(*vm, QStringLiteral("Editor"))->IsInstallerRunning(), 20000);
        QTRY_VERIFY(m_server->HitCount(verb.toStdString()) == 1);
        QVERIFY(RowOf(*vm, QStringLiteral("Mixer"))->IsBusy());
        QVERIFY(all->CancelCommand()->CanExecute());
        all->CancelCommand()->Execute();
        QVERIFY(!all->CancelCommand()->CanExecute());

        for (const char* name : {"Mixer", "Tuner", "Verb"})
            QTRY_VERIFY(!RowOf(*vm, QString::fromUtf8(name))->IsBusy());
        QVERIFY(all->IsRunning()); // until the started installer has finished
        QVERIFY(RowOf(*vm, QStringLiteral("Editor"))->IsInstallerRunning());
        QCOMPARE(RowOf(*vm, QStringLiteral("Editor"))->StatusMessage(),
                 QStringLiteral("Installer is running \u2014 follow its prompts."));

        ReleaseInstallers();
        QVERIFY(QTest::qWaitFor([&] { return !all->IsRunning(); }, 30000));
        QCOMPARE(all->Summary(), QStringLiteral("1 updated \u00B7 4 cancelled"));
        QCOMPARE(m_server->HitCount(zither.toStdString()), 0);
        QCOMPARE(m_server->HitCount(mixer.toStdString()), 1);
        QCOMPARE(WineLog(), (QStringList{"start a-editor-setup.exe", "end a-editor-setup.exe"}));
        for (const char* name : {"Mixer", "Tuner", "Verb", "Zither"})
            QVERIFY(!RowOf(*vm, QString::fromUtf8(name))->HasOperationError());
    }
};

QUENMARK_VIEWMODEL_TEST_CLASS(UpdateAllTests)
#include "UpdateAllTests.moc"
