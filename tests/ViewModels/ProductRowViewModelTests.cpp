// The row view model with the real installer and picture services against a loopback site. Wine
// is replaced at the platform boundary by a script named in $WINE (it records its arguments and
// exits), and xdg-open by a script on the PATH that records the address it was given.

#include "ViewModels/ProductRowViewModel.h"

#include "Services/Installing/InstallProgress.h"
#include "Services/Pictures/ProductArtService.h"
#include "Services/Installing/ProductInstaller.h"
#include "Support/LoopbackServer.h"
#include "ViewModelTestSupport.h"
#include "ViewModels/ImagePictureLoader.h"

#include <QCryptographicHash>
#include <QImage>
#include <QSignalSpy>
#include <QDeadlineTimer>
#include <QThread>
#include <QThreadPool>
#include <QTemporaryDir>
#include <QtConcurrent>

#include <functional>
#include <memory>

using namespace Quenmark;
using namespace Quenmark::Testing;

namespace {

// Prefixes a POSIX shell line so the file runs as a script when executed directly. Permissions are
// set after writing, because the file must exist first, and they leave only the owner able to
// read, write and run it.
void WriteScript(const QString& path, const QByteArray& body)
{
    WriteBytes(path, "#!/bin/sh\n" + body);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

// Builds one ProductRowViewModel at a time through Make, with the real installer and picture
// services aimed at the loopback site. There is no main view model: the row's callbacks for quit,
// changelog and refresh only append to m_events, so each test can check which of them fired and in
// what order. m_server, m_env, m_dir, m_home, Path, BaseUrl and WineLog are not declared here and
// come from SiteFixture.
class ProductRowViewModelTests : public QObject, private SiteFixture {
    Q_OBJECT

private:
    // Optional so that init can build it for each test against that test's base address and
    // cleanup can destroy it. Make dereferences it, so it must be emplaced before any row is made.
    std::optional<ProductInstaller> m_installer;
    std::optional<ProductArtService> m_pictures;
    // Tests compare the whole list, so both duplicates and order count; an own update must give
    // exactly "refresh" then "quit 0".
    QStringList m_events; // "refresh", "quit 0", "changelog"
    // It usually captures a test's locals by reference, so init clears it; otherwise a later test
    // would call a lambda whose references point into a finished test.
    std::function<void()> m_onRefresh; // also run when a row asks for a refresh
    QByteArray m_installerBytes;

    // Serves `size` bytes of 'x' at /dl/tool-setup.exe and returns an Artifact whose size and
    // SHA-256 match them, so a download verifies unless the test alters the returned values. For
    // example, 200000 bytes in pieces of 4000 bytes sent 50 ms apart gives 50 pieces, about 2.5 s
    // of downloading.
    Artifact ServeInstaller(qsizetype size = 20000, std::size_t pieceSize = 0, std::chrono::milliseconds pieceDelay = {})
    {
        m_installerBytes = QByteArray(size, 'x');
        CannedResponse response;
        response.ContentType = "application/octet-stream";
        response.Body = m_installerBytes.toStdString();
        response.PieceSize = pieceSize;
        response.PieceDelay = pieceDelay;
        m_server->Serve("/dl/tool-setup.exe", response);
        Artifact artifact;
        artifact.Component = QStringLiteral("plugin");
        artifact.Os = QStringLiteral("win");
        artifact.Variant = QStringLiteral("installer");
        artifact.File = QStringLiteral("dl/tool-setup.exe");
        artifact.Bytes = m_installerBytes.size();
        // The hex digest is 64 ASCII characters, so Latin-1 conversion loses nothing.
        artifact.Sha256 = QString::fromLatin1(QCryptographicHash::hash(m_installerBytes, QCryptographicHash::Sha256).toHex());
        return artifact;
    }

    // Every row is the same product "tool" with a fixed page address. Tests change single fields
    // afterwards. Without an artifact, Get it opens the page instead of downloading anything.
    static ProductStatus Status(RowStatus rowStatus, std::optional<Artifact> artifact = std::nullopt)
    {
        ProductStatus status;
        status.ProductId = QStringLiteral("tool");
        status.Name = QStringLiteral("Tool");
        status.PageUrl = QStringLiteral("https://quenmark.example/products/tool");
        status.Status = rowStatus;
        status.StatusText = QStringLiteral("some status");
        status.DownloadArtifact = std::move(artifact);
        return status;
    }

    // The packaged folder ends in a slash because tests append file names to it directly. Each
    // call builds a separate row with its own context, so two rows of the same status share only
    // the services and the picture cache on disk.
    std::unique_ptr<ProductRowViewModel> Make(const ProductStatus& status, QString packagedFolder = {})
    {
        if (packagedFolder.isEmpty())
            packagedFolder = Path(QStringLiteral("packaged/"));
        // Designated initializers must follow RowContext's declaration order, or the code does not
        // compile. CatalogNames is an empty list.
        RowContext context{.Installer = *m_installer,
                           .PictureService = *m_pictures,
                           .PictureDecoder = std::make_shared<const ImagePictureLoader>(packagedFolder),
                           .CatalogNames = std::make_shared<const QList<QString>>(),
                           .Quit = [this](int code) { m_events.append(QStringLiteral("quit %1").arg(code)); },
                           .ShowChangelog = [this](ProductRowViewModel*) { m_events.append(QStringLiteral("changelog")); },
                           .Refresh =
                               [this] {
                                   // Recorded before m_onRefresh runs, so a hook that inspects the
                                   // row sees the event already logged.
                                   m_events.append(QStringLiteral("refresh"));
                                   if (m_onRefresh)
                                       m_onRefresh();
                                   // Returns an already finished future, so whatever the row does
                                   // after its refresh goes on without waiting for a catalog
                                   // fetch.
                                   return QtFuture::makeReadyFuture();
                               }};
        return std::make_unique<ProductRowViewModel>(status, std::move(context));
    }

    // Runs the event loop until `done`, or for at most ten seconds: false then.
    static bool Until(const std::function<bool()>& done)
    {
        // The ten-second limit is measured from the first check, not from the last event handled.
        const QDeadlineTimer deadline(10000);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            // Handles events for at most 5 ms per pass, so signals queued from pool threads are
            // delivered. Yielding afterwards gives those threads time to run between checks.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::yieldCurrentThread();
        }
        return true;
    }

    // The row's picture once it has been asked for and has arrived.
    static const std::optional<QImage>& Loaded(ProductRowViewModel& row)
    {
        // Asks for the picture explicitly; reading the screenshot can start the load too (see
        // picture_onlyWhenFirstRead).
        row.LoadPicture();
        // QTRY_VERIFY ends with a bare `return` when it fails, which cannot compile in a function
        // that returns a reference. The void lambda absorbs that return: a failure marks the test
        // failed and the caller still gets the optional, which may be empty.
        [&] { QTRY_VERIFY(row.IsPictureLoaded()); }();
        // The reference points into the row. Callers such as Loaded(*Make(...))->width() are valid
        // only because the temporary row lives until the end of the full expression.
        return row.Screenshot();
    }

private slots:
    // SetUpSite must run first, because everything below uses the environment, folders and server
    // it creates.
    void init()
    {
        SetUpSite();
        m_events.clear();
        m_onRefresh = nullptr;

        // Wine's stand-in: records the program and its arguments, then exits with a code the
        // service does not look at.
        FakeWine::Install(*m_env, m_dir->path(), "printf '%s\\n' \"$@\" >> \"$FAKE_WINE_LOG\"\nexit 3\n");
        // The default handler's stand-in.
        WriteScript(Path(QStringLiteral("bin/xdg-open")), "printf '%s\\n' \"$1\" >> \"$FAKE_OPEN_LOG\"\n");
        m_env->Set("FAKE_OPEN_LOG", Path(QStringLiteral("open.log")).toUtf8());
        m_env->Set("PATH", (Path(QStringLiteral("bin")) + QLatin1Char(':') + qEnvironmentVariable("PATH")).toUtf8());

        // Downloads go into a folder under the test directory. The picture service caches under
        // the home's data folder, where picture tests plant cached files in Screenshots/.
        m_installer.emplace(BaseUrl(), Path(QStringLiteral("Downloads")));
        m_pictures.emplace(BaseUrl(), ProductArtService::DefaultTimeout, m_home->DataFolder());
    }

    // Stops the server and drops both services before TearDownSite, which comes last.
    void cleanup()
    {
        m_server.reset();
        m_installer.reset();
        m_pictures.reset();
        TearDownSite();
    }

    // Statuses and kinds are stored as ints, so the data table needs no metatype for the enums;
    // the test casts them back.
    void display_fromTheStatus_data()
    {
        QTest::addColumn<int>("rowStatus");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("hasArtifact");
        QTest::addColumn<QString>("kindLabel");
        QTest::addColumn<QString>("getItLabel");
        QTest::addColumn<bool>("isMuted");
        QTest::addColumn<bool>("canGetIt");
        QTest::addColumn<bool>("isOk");
        QTest::newRow("not installed") << int(RowStatus::NotInstalled) << int(ProductKind::Plugin) << true << "Plugin"
                                       << "Install \u2192" << true << true << false;
        // With an artifact, an update reads "Update" and a missing product reads "Install".
        // Without one (next row), the label falls back to "Get it" whatever the status.
        QTest::newRow("update") << int(RowStatus::UpdateAvailable) << int(ProductKind::Standalone) << true
                                << "Standalone" << "Update \u2192" << false << true << false;
        QTest::newRow("no artifact") << int(RowStatus::UpdateAvailable) << int(ProductKind::AddOn) << false << "Add-on"
                                     << "Get it \u2192" << false << true << false;
        // Up to date is the only case with isOk set, and it cannot be fetched again.
        QTest::newRow("up to date") << int(RowStatus::UpToDate) << int(ProductKind::Plugin) << false << "Plugin"
                                    << "Get it \u2192" << false << false << true;
        QTest::newRow("needs parent") << int(RowStatus::NeedsParent) << int(ProductKind::AddOn) << false << "Add-on"
                                      << "Get it \u2192" << true << false << false;
        // A product whose presence cannot be detected is muted but can still be fetched.
        QTest::newRow("not detectable") << int(RowStatus::DetectionUnavailable) << int(ProductKind::Plugin) << false
                                        << "Plugin" << "Get it \u2192" << true << true << false;
    }

    void display_fromTheStatus()
    {
        QFETCH(int, rowStatus);
        QFETCH(int, kind);
        QFETCH(bool, hasArtifact);
        // Only whether an artifact exists matters here, so an empty Artifact is enough.
        ProductStatus status = Status(RowStatus(rowStatus), hasArtifact ? std::optional<Artifact>(Artifact()) : std::nullopt);
        status.Kind = ProductKind(kind);
        const auto row = Make(status);
        QTEST(row->KindLabel(), "kindLabel");
        QTEST(row->GetItLabel(), "getItLabel");
        QTEST(row->IsMuted(), "isMuted");
        QTEST(row->CanGetIt(), "canGetIt");
        QTEST(row->IsOk(), "isOk");
        // The window's button follows the command, so the command must agree with CanGetIt in
        // every row of the table.
        QCOMPARE(row->GetItCommand()->CanExecute(), row->CanGetIt());
        // No installed version is shown as an em dash.
        QCOMPARE(row->InstalledVersion(), QStringLiteral("\u2014"));
        QVERIFY(!row->ShowUninstallLink());
        QVERIFY(!row->UninstallCommand()->CanExecute());
    }

    void getIt_withoutArtifact_opensThePage_andNeverBecomesBusy()
    {
        const auto row = Make(Status(RowStatus::NotInstalled));
        QSignalSpy busy(row.get(), &ProductRowViewModel::isBusyChanged);
        QVERIFY(Await(row->GetItCommand()->ExecuteAsync()));
        QTRY_COMPARE(ReadFile(Path(QStringLiteral("open.log"))), QByteArray("https://quenmark.example/products/tool\n"));
        // Opening a page never marks the row busy, so no change is signalled at all.
        QCOMPARE(busy.count(), 0);
        // If the site saw no request at all, this loop checks nothing and passes.
        for (const RecordedRequest& request : m_server->Requests()) // the picture only
            QVERIFY2(request.Path.starts_with("/images/"), request.Path.c_str());
    }

    // Only http and https are opened; the scheme is matched without regard to case.
    void openPage_onlyWebAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://quenmark.example/p" << true;
        QTest::newRow("http, capitals") << "HTTP://quenmark.example/p" << true;
        QTest::newRow("file") << "file:///usr/bin/xterm" << false;
        QTest::newRow("local program") << "/usr/bin/xterm" << false;
        // A Windows network share path is refused like a local program.
        QTest::newRow("share") << "\\\\server\\share\\setup.exe" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        // A non-ASCII character inside the scheme is refused, even though the rest spells https.
        QTest::newRow("look-alike scheme") << "https\u212A:x" << false;
        QTest::newRow("empty") << "" << false;
    }

    // Checks the static test and also what actually reaches the handler, so the two cannot
    // disagree unnoticed.
    void openPage_onlyWebAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        QCOMPARE(ProductRowViewModel::IsWebAddress(address), opened);
        ProductStatus status = Status(RowStatus::NotInstalled);
        status.PageUrl = address;
        // The row is a temporary destroyed right after OpenPage. The logged line shows the launch
        // does not need the row to stay alive.
        Make(status)->OpenPage();
        // A web address opened as well: once the handler has seen it, a refused address would have
        // had its time to arrive too (the two handlers run side by side, in no fixed order).
        status.PageUrl = QStringLiteral("https://quenmark.example/marker");
        Make(status)->OpenPage();
        const QString log = Path(QStringLiteral("open.log"));
        // Two lines when both addresses were opened, one (the marker) when the first was refused.
        QTRY_COMPARE(ReadFile(log).count('\n'), opened ? 2 : 1);
        QVERIFY(ReadFile(log).contains("marker"));
        if (opened) {
            QVERIFY(ReadFile(log).contains(address.toUtf8() + '\n'));
        } else {
            // Gives a refused address another 100 ms to show up late before concluding it never
            // will.
            QTest::qWait(100);
            QCOMPARE(ReadFile(log).count('\n'), 1);
        }
    }

    // The first Get it only opens the confirmation and fetches nothing. Only Confirm downloads,
    // runs the installer and refreshes once.
    void breakingUpdate_asksFirst_dismissOrConfirm()
    {
        ProductStatus status = Status(RowStatus::UpdateAvailable, ServeInstaller());
        status.SoundChangeIsBreaking = true;
        const auto row = Make(status);

        QVERIFY(Await(row->GetItCommand()->ExecuteAsync()));
        QVERIFY(row->IsConfirmingBreakingUpdate());
        QVERIFY(!row->ShowGetIt());
        QVERIFY(!row->GetItCommand()->CanExecute());
        QVERIFY(row->ConfirmBreakingUpdateCommand()->CanExecute());
        QCOMPARE(m_server->HitCount("/dl/tool-setup.exe"), 0);

        row->DismissBreakingUpdateConfirmCommand()->Execute();
        QVERIFY(!row->IsConfirmingBreakingUpdate());
        QVERIFY(row->GetItCommand()->CanExecute());

        QVERIFY(Await(row->GetItCommand()->ExecuteAsync()));
        // The confirmation command itself runs the whole action, so awaiting it covers download,
        // installer start and refresh.
        QVERIFY(Await(row->ConfirmBreakingUpdateCommand()->ExecuteAsync()));
        QVERIFY(!row->IsConfirmingBreakingUpdate());
        QCOMPARE(m_server->HitCount("/dl/tool-setup.exe"), 1);
        QCOMPARE(WineLog().size(), 1);
        // A single "refresh" and no quit, because this product is not the program itself.
        QCOMPARE(m_events, QStringList{"refresh"});
        QVERIFY(!row->IsBusy());
        QVERIFY(!row->HasOperationError());
    }

    // The breaking flag matters only for updates: a first install starts without asking.
    void breakingFlag_withoutUpdate_installsAtOnce()
    {
        ProductStatus status = Status(RowStatus::NotInstalled, ServeInstaller());
        status.SoundChangeIsBreaking = true;
        const auto row = Make(status);
        QSignalSpy messages(row.get(), &ProductRowViewModel::statusMessageChanged);
        QVERIFY(Await(row->GetItCommand()->ExecuteAsync()));
        QVERIFY(!row->IsConfirmingBreakingUpdate());
        QCOMPARE(m_events, QStringList{"refresh"});
        QCOMPARE(row->StatusMessage(), QStringLiteral("Installer is running \u2014 follow its prompts."));
        QVERIFY(messages.count() >= 4); // Starting…, Downloading…, Verifying…, Starting the installer…, running
    }

    // The update and uninstall confirmations can be open together, and dismissing one leaves the
    // other open.
    void bothConfirmations_openAtOnce()
    {
        ProductStatus status = Status(RowStatus::UpdateAvailable, ServeInstaller());
        status.SoundChangeIsBreaking = true;
        status.UninstallCommand = QStringLiteral("\"C:\\Tool\\unins000.exe\" /SILENT");
        const auto row = Make(status);
        QVERIFY(row->ShowUninstallLink());
        QVERIFY(Await(row->GetItCommand()->ExecuteAsync()));
        QVERIFY(row->UninstallCommand()->CanExecute());
        row->UninstallCommand()->Execute();
        QVERIFY(row->IsConfirmingBreakingUpdate());
        QVERIFY(row->IsConfirmingUninstall());
        // While either confirmation is open, neither the uninstall link nor Get it is offered.
        QVERIFY(!row->ShowUninstallLink());
        QVERIFY(!row->ShowGetIt());
        row->DismissUninstallConfirmCommand()->Execute();
        QVERIFY(!row->IsConfirmingUninstall());
        QVERIFY(row->IsConfirmingBreakingUpdate());
        row->DismissBreakingUpdateConfirmCommand()->Execute();
        QVERIFY(!row->IsConfirmingBreakingUpdate());
        QCOMPARE(m_server->HitCount("/dl/tool-setup.exe"), 0);
    }

    void uninstall_withConfirmation_runsTheRegisteredCommand()
    {
        // Places a file at the path the registered command names, under the fake Wine prefix's
        // drive_c.
        WriteBytes(Path(QStringLiteral("prefix/drive_c/Tool/unins000.exe")), "MZ");
        ProductStatus status = Status(RowStatus::UpToDate);
        status.UninstallCommand = QStringLiteral("\"C:\\Tool\\unins000.exe\" /SILENT");
        const auto row = Make(status);

        row->UninstallCommand()->Execute();
        QVERIFY(row->IsConfirmingUninstall());
        row->DismissUninstallConfirmCommand()->Execute();
        QVERIFY(!row->IsConfirmingUninstall());
        QVERIFY(WineLog().isEmpty());

        row->UninstallCommand()->Execute();
        QSignalSpy busy(row.get(), &ProductRowViewModel::isBusyChanged);
        QVERIFY(Await(row->ConfirmUninstallCommand()->ExecuteAsync()));
        QVERIFY(!row->IsConfirmingUninstall());
        // Two changes: busy while the uninstaller starts, then idle again.
        QCOMPARE(busy.count(), 2);
        // Two logged arguments: the uninstaller's path, taken out of its quotes, and "/SILENT" as
        // a separate argument.
        QVERIFY2(WineLog().size() == 2 && WineLog().constLast() == QStringLiteral("/SILENT"), qPrintable(WineLog().join('|')));
        QCOMPARE(row->StatusMessage(), QStringLiteral("Uninstaller is running \u2014 follow its prompts."));
        QCOMPARE(m_events, QStringList{"refresh"});
    }

    void failedDownload_showsTheMessage_clearedByTheNextAction()
    {
        Artifact artifact = ServeInstaller();
        // The digest keeps its 64-character length, so only its value fails to match the served
        // bytes.
        artifact.Sha256 = QString(64, QLatin1Char('0')); // the file is not the announced one
        const auto row = Make(Status(RowStatus::NotInstalled, artifact));
        QVERIFY(Await(row->GetItCommand()->ExecuteAsync()));
        QVERIFY(row->HasOperationError());
        QVERIFY(!row->OperationError()->isEmpty());
        QVERIFY(!row->IsBusy());
        // A failed action asks for no refresh.
        QVERIFY(m_events.isEmpty()); // no refresh
        QVERIFY(WineLog().isEmpty());

        QSignalSpy errors(row.get(), &ProductRowViewModel::hasOperationErrorChanged);
        // ExecuteAsync clears the old error before it returns, so the check right after it sees no
        // error while the retry is still running.
        QFuture<void> again = row->GetItCommand()->ExecuteAsync();
        QVERIFY(!row->HasOperationError()); // cleared before anything else
        QCOMPARE(errors.count(), 1);
        QVERIFY(Await(again));
        QVERIFY(row->HasOperationError());
    }

    void cancelDuringDownload_idleWithoutErrorOrRefresh()
    {
        // 200000 bytes in 4000-byte pieces is 50 pieces, 50 ms apart.
        const Artifact artifact = ServeInstaller(200000, 4000, std::chrono::milliseconds(50)); // about 2.5 s
        const auto row = Make(Status(RowStatus::NotInstalled, artifact));
        QVERIFY(!row->GetItCancelCommand()->CanExecute());
        QFuture<void> running = row->GetItCommand()->ExecuteAsync();
        QVERIFY(row->IsBusy());
        QVERIFY(row->GetItCancelCommand()->CanExecute());
        QTRY_VERIFY(row->StatusMessage().startsWith(QStringLiteral("Downloading\u2026 ")));

        row->GetItCancelCommand()->Execute();
        // One request is enough, so the cancel command turns itself off at once.
        QVERIFY(!row->GetItCancelCommand()->CanExecute()); // requested once
        QVERIFY(Await(running));
        QVERIFY(!row->IsBusy());
        QVERIFY(!row->HasOperationError());
        QVERIFY(m_events.isEmpty());
        QVERIFY(WineLog().isEmpty());
        // After a cancel, the last progress message stays in place instead of being cleared.
        QVERIFY(row->StatusMessage().startsWith(QStringLiteral("Downloading\u2026"))); // kept
        QVERIFY(row->GetItCommand()->CanExecute());
    }

    // The sink is called from a pool thread, yet the row must show every message, in order, on its
    // own thread.
    void progress_inOrder_turningIndeterminate()
    {
        const auto row = Make(Status(RowStatus::NotInstalled));
        QSignalSpy messages(row.get(), &ProductRowViewModel::statusMessageChanged);
        QStringList seen;
        connect(row.get(), &ProductRowViewModel::statusMessageChanged, this, [&] { seen.append(row->StatusMessage()); });
        const ProgressSink sink = row->MakeProgress();
        QFuture<void> worker = QtConcurrent::run([sink] {
            // The percentage is i * 2, so the fiftieth step reports exactly 100.
            for (int i = 1; i <= 50; ++i)
                sink({InstallStage::Downloading, double(i * 2), QStringLiteral("step %1").arg(i)});
            sink({InstallStage::Launching, std::nullopt, QStringLiteral("Starting the installer\u2026")});
        });
        QVERIFY(Await(worker));
        QTRY_COMPARE(row->StatusMessage(), QStringLiteral("Starting the installer\u2026"));
        // 51 messages: the fifty download steps plus the launch.
        QCOMPARE(seen.size(), 51);
        for (int i = 1; i <= 50; ++i)
            QCOMPARE(seen[i - 1], QStringLiteral("step %1").arg(i));
        QVERIFY(row->Indeterminate());
        // The launch stage carries no percentage, so the row keeps the last one, 100, and turns
        // indeterminate.
        QCOMPARE(row->Percent(), 100.0); // the last percentage stays
    }

    void ownUpdate_refreshesThenQuitsWithZero()
    {
        ProductStatus status = Status(RowStatus::UpdateAvailable, ServeInstaller());
        // This id makes the row treat the product as the program itself, as IsSelf confirms.
        status.ProductId = QStringLiteral("quenmark-installer");
        status.Kind = ProductKind::Standalone;
        const auto row = Make(status);
        QVERIFY(row->IsSelf());
        // When the list is refreshed, before the program closes, the row says why it will close.
        QString messageAtRefresh;
        bool busyAtRefresh = false;
        bool cancellableAtRefresh = true;
        // Runs inside the row's refresh callback, so it captures the row's state between starting
        // the installer and quitting.
        m_onRefresh = [&] {
            messageAtRefresh = row->StatusMessage();
            busyAtRefresh = row->IsBusy();
            cancellableAtRefresh = row->GetItCancelCommand()->CanExecute();
        };
        QVERIFY(Await(row->GetItCommand()->ExecuteAsync()));
        // The refresh comes first and the quit, with code 0, after it.
        QCOMPARE(m_events, (QStringList{"refresh", "quit 0"}));
        // QTRY because the row starts the installer and quits without waiting for it.
        QTRY_COMPARE(WineLog().size(), 1); // started, not waited for
        QCOMPARE(messageAtRefresh, QStringLiteral("The Installer will close to finish the update"));
        QVERIFY(busyAtRefresh); // nothing else starts meanwhile
        QVERIFY(!cancellableAtRefresh); // the new installer runs already: nothing to cancel
        QVERIFY(!row->GetItCommand()->CanExecute());
    }

    void ownUpdate_failed_doesNotQuit()
    {
        Artifact artifact = ServeInstaller();
        // One byte more than the served file makes verification fail, so neither refresh nor quit
        // may happen.
        artifact.Bytes += 1;
        ProductStatus status = Status(RowStatus::UpdateAvailable, artifact);
        status.ProductId = QStringLiteral("quenmark-installer");
        const auto row = Make(status);
        QVERIFY(Await(row->GetItCommand()->ExecuteAsync()));
        QVERIFY(m_events.isEmpty());
        QVERIFY(row->HasOperationError());
    }

    void unexpectedError_isShown_andTheRowGoesOn()
    {
        // The downloads folder cannot be created: a file stands where its parent should be.
        WriteBytes(Path(QStringLiteral("blocked")), "file");
        // Replaced before Make, because the row gets the installer held in m_installer at
        // construction.
        m_installer.emplace(BaseUrl(), Path(QStringLiteral("blocked/Downloads")));
        const auto row = Make(Status(RowStatus::NotInstalled, ServeInstaller()));
        QVERIFY(Await(row->GetItCommand()->ExecuteAsync()));
        QVERIFY(!row->IsBusy());
        QVERIFY(row->HasOperationError());
        QVERIFY2(row->OperationError()->startsWith(QStringLiteral("Something went wrong")), qPrintable(*row->OperationError()));
        // The cause, not the thread pool's wrapper: the folder and the system's reason.
        QVERIFY2(row->OperationError()->contains(Path(QStringLiteral("blocked/Downloads"))), qPrintable(*row->OperationError()));
        // The operating system's text for a path component that is a file, not a folder.
        QVERIFY2(row->OperationError()->endsWith(QStringLiteral(": Not a directory")), qPrintable(*row->OperationError()));
        QVERIFY(m_events.isEmpty());
        QVERIFY(row->GetItCommand()->CanExecute());
    }

    void picture_packaged_cached_fallbackThenFetched()
    {
        // The test images have distinct widths so the result shows their source: 3 is the
        // fallback, 5 packaged, 6 cached, 7 downloaded.
        const QString packaged = Path(QStringLiteral("packaged/"));
        WriteBytes(packaged + QStringLiteral("_fallback.png"), Png(3, 3));
        WriteBytes(packaged + QStringLiteral("the-hall.png"), Png(5, 5));
        // A cached copy of a packaged id is never used, and nothing is asked of the site for it.
        WriteBytes(m_home->DataFolder() + QStringLiteral("/Screenshots/the-hall.png"), Png(6, 6));
        CannedResponse picture;
        picture.ContentType = "image/png";
        picture.Body = Png(7, 7).toStdString();
        m_server->Serve("/images/fresh.png", picture);

        ProductStatus addOn = Status(RowStatus::NotInstalled);
        addOn.ProductId = QStringLiteral("the-hall+pack");
        addOn.ArtProductId = QStringLiteral("the-hall");
        // The add-on's picture is found by ArtProductId, so it gets the packaged 5-pixel image and
        // ignores the 6-pixel cached copy.
        QCOMPARE(Loaded(*Make(addOn, packaged))->width(), 5);

        ProductStatus fresh = Status(RowStatus::NotInstalled);
        fresh.ProductId = QStringLiteral("fresh");
        const auto row = Make(fresh, packaged);
        QList<int> widths; // as announced
        connect(row.get(), &ProductRowViewModel::screenshotChanged, this,
                [&] { widths.append(row->Screenshot() ? row->Screenshot()->width() : 0); });
        Loaded(*row);
        QTRY_COMPARE(row->Screenshot()->width(), 7);
        // Exactly two announcements: the fallback while the download runs, then the fetched
        // picture.
        QCOMPARE(widths, (QList<int>{3, 7})); // the fallback until the download arrives
        QCOMPARE(m_server->HitCount("/images/the-hall.png"), 0);

        // The next row takes it from the cache.
        QCOMPARE(Loaded(*Make(fresh, packaged))->width(), 7);
        // The second row read the cached download, so the site was asked only once.
        QCOMPARE(m_server->HitCount("/images/fresh.png"), 1);
    }

    // A row is built without choosing, decoding or fetching its picture: the first read does that,
    // on the pool, and the picture is announced when it is there.
    void picture_onlyWhenFirstRead()
    {
        const QString packaged = Path(QStringLiteral("packaged/"));
        WriteBytes(packaged + QStringLiteral("_fallback.png"), Png(3, 3));
        CannedResponse picture;
        picture.ContentType = "image/png";
        picture.Body = Png(7, 7).toStdString();
        m_server->Serve("/images/fresh.png", picture);
        ProductStatus fresh = Status(RowStatus::NotInstalled);
        fresh.ProductId = QStringLiteral("fresh");

        const auto row = Make(fresh, packaged);
        QSignalSpy announced(row.get(), &ProductRowViewModel::screenshotChanged);
        // Processing events, waiting for the pool and processing events again lets anything queued
        // at construction finish, so the checks below see only what construction did.
        QCoreApplication::processEvents();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QVERIFY(!row->HasScreenshot());
        QVERIFY(!row->IsPictureLoaded());
        QCOMPARE(m_server->HitCount("/images/fresh.png"), 0);

        // The first read starts the load and returns a null image for now.
        QVERIFY(row->ScreenshotImage().isNull()); // asked for; not there yet
        QTRY_VERIFY(row->IsPictureLoaded());
        QVERIFY(announced.count() >= 1);
        QTRY_COMPARE(row->Screenshot()->width(), 7);
        QCOMPARE(m_server->HitCount("/images/fresh.png"), 1);
    }

    // What shows the picture holds it; once nothing has for a while, the row lets it go, and the
    // next read decodes it again (from the downloaded file: nothing is fetched twice).
    void picture_letGo_whenNothingHoldsIt()
    {
        const QString packaged = Path(QStringLiteral("packaged/"));
        WriteBytes(packaged + QStringLiteral("the-hall.png"), Png(5, 5));
        ProductStatus status = Status(RowStatus::NotInstalled);
        status.ProductId = QStringLiteral("the-hall");
        const auto row = Make(status, packaged);
        // Keeps a released picture for only 1 ms, so the test need not wait long to see it let go.
        row->SetPictureKeep(std::chrono::milliseconds(1));
        row->HoldPicture();
        QCOMPARE(Loaded(*row)->width(), 5);
        // Held pictures are kept far past the 1 ms limit.
        QTest::qWait(20); // held: kept however long
        QVERIFY(row->HasScreenshot());

        QSignalSpy announced(row.get(), &ProductRowViewModel::screenshotChanged);
        row->ReleasePicture();
        // Releasing more times than it was held does not make the picture go twice: only one
        // announcement follows.
        row->ReleasePicture(); // one release too many changes nothing
        QTRY_VERIFY(!row->HasScreenshot());
        QCOMPARE(announced.count(), 1);
        QVERIFY(!row->IsPictureLoaded());
        row->HoldPicture(); // a card shows it again
        // Held again after being let go, it is decoded again and keeps its width.
        QCOMPARE(Loaded(*row)->width(), 5);
    }

    // A read of the picture never announces it while reading, even when the decoder has it at hand
    // (a view's binding that reads it would otherwise loop).
    void picture_neverAnnouncedWithinTheRead()
    {
        // A packaged picture of the program's own: after its first decode, at hand at once.
        ProductStatus status = Status(RowStatus::NotInstalled);
        status.ProductId = QStringLiteral("the-hall");
        // The program's own packaged folder, which holds a picture for the-hall.
        const auto row = Make(status, ImagePictureLoader::DefaultPackagedFolder());
        // With no keep time, each release lets the picture go at once, so each of the 100 rounds
        // decodes it anew.
        row->SetPictureKeep(std::chrono::milliseconds(0));
        bool reading = false;
        int withinRead = 0;
        connect(row.get(), &ProductRowViewModel::screenshotChanged, this, [&] { withinRead += reading ? 1 : 0; });
        for (int round = 0; round < 100; ++round) {
            row->HoldPicture();
            reading = true;
            row->ScreenshotImage();
            reading = false;
            // Until rather than QTRY, which would give up too soon on a busy pool.
            QVERIFY(Until([&] { return row->IsPictureLoaded(); }));
            row->ReleasePicture();
            QVERIFY(Until([&] { return !row->IsPictureLoaded(); }));
            QThread::msleep(5); // the pool's threads idle, as between a person's scrolls
        }
        // No announcement may arrive while ScreenshotImage is being read, in any round.
        QCOMPARE(withinRead, 0);
    }

    void picture_fromTheProgramsResources()
    {
        ProductStatus status = Status(RowStatus::NotInstalled);
        status.ProductId = QStringLiteral("the-hall");
        // The picture comes from the program's resources, so the site is never asked for it.
        const auto row = Make(status, ImagePictureLoader::DefaultPackagedFolder());
        Loaded(*row);
        QVERIFY(row->HasScreenshot());
        QVERIFY(!row->Screenshot()->isNull());
        QCOMPARE(m_server->HitCount("/images/the-hall.png"), 0);
    }
};

QUENMARK_VIEWMODEL_TEST_CLASS(ProductRowViewModelTests)
#include "ProductRowViewModelTests.moc"
