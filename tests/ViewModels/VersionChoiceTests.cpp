// Going back to an earlier release and holding an update back, through the view models with the
// real services against a loopback site and a Wine prefix of registry files written here. Wine is
// replaced at the platform boundary by a script named in $WINE that plays the installer: it
// writes the prefix's registry as the installer of that release would.

#include "ViewModels/MainViewModel.h"

#include "Services/Settings/SettingsStore.h"
#include "Support/LoopbackServer.h"
#include "ViewModelTestSupport.h"

#include <QAbstractItemModelTester>
#include <QCryptographicHash>
#include <QTemporaryDir>

#include <memory>

using namespace Quenmark;
using namespace Quenmark::Testing;

namespace {

// A release of a plug-in with one "win" installer that passes verification (size and SHA-256 of
// `installer`, not signed), and optionally a "mac" package.
QByteArray VerifiedRelease(const QByteArray& version, const QByteArray& soundChange, const QByteArray& installer,
                           bool win = true, bool mac = false)
{
    QByteArray artifacts;
    if (win)
        artifacts += R"({ "component": "plugin", "os": "win", "variant": "installer", "file": "dl/hall-)" + version
            + R"(.exe", "bytes": )" + QByteArray::number(installer.size()) + R"(, "sha256": ")"
            + QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex() + R"(" })";
    if (mac)
        artifacts += QByteArray(win ? ", " : "") + R"({ "component": "plugin", "os": "mac", "file": "dl/hall-)" + version
            + R"(.pkg", "bytes": 10 })";
    return R"({ "version": ")" + version + R"(", "date": "2026-01-01", "soundChange": ")" + soundChange
        + R"(", "summary": "Release )" + version + R"(.", "artifacts": [ )" + artifacts + " ] }";
}

QStringList Versions(const QVariantList& lines)
{
    QStringList versions;
    for (const QVariant& line : lines)
        versions.append(line.toMap().value(QStringLiteral("Version")).toString());
    return versions;
}

} // namespace

class VersionChoiceTests : public QObject, private SiteFixture {
    Q_OBJECT

private:
    QByteArray m_installer = QByteArray(5000, 'i');

    QString SettingsFile() const { return m_home->DataFolder() + QStringLiteral("/settings.json"); }

    // The Hall: 3.2.0 (breaking), 3.1.0, 3.0.0 (versioned), 2.9.0 for macOS only, 2.0.0; newest
    // `latest`. The Porch: an app with one release.
    void ServeCatalog(const QByteArray& latest = "3.2.0", const QByteArray& extraRelease = {})
    {
        const QByteArray releases = (extraRelease.isEmpty() ? QByteArray() : extraRelease + ", ")
            + VerifiedRelease("3.2.0", "breaking", m_installer) + ", " + VerifiedRelease("3.1.0", "none", m_installer)
            + ", " + VerifiedRelease("3.0.0", "versioned", m_installer) + ", "
            + VerifiedRelease("2.9.0", "none", m_installer, false, true) + ", "
            + VerifiedRelease("2.0.0", "none", m_installer, true, true);
        CannedResponse catalog;
        catalog.Body = CatalogJson({ProductJson("the-hall", "The Hall", "vst3", latest, releases),
                                    ProductJson("porch", "The Porch", "app", "1.0.0", ReleaseJson("1.0.0", "app"))})
                           .toStdString();
        m_server->Serve("/catalog.json", catalog);
        CannedResponse installer;
        installer.ContentType = "application/octet-stream";
        installer.Body = m_installer.toStdString();
        for (const char* version : {"3.2.0", "3.1.0", "3.0.0", "2.0.0"})
            m_server->Serve("/dl/hall-" + std::string(version) + ".exe", installer);
    }

private slots:
    void init()
    {
        SetUpSite();
        m_env->Set("QUENMARK_SHOW_MODAL", std::nullopt);
        // The installer's stand-in: records what it was given and puts the registry of the
        // release it installs in place ($FAKE_REG_AFTER), as the real installer would.
        FakeWine::Install(*m_env, m_dir->path(),
                          "printf '%s\\n' \"$@\" >> \"$FAKE_WINE_LOG\"\ncp \"$FAKE_REG_AFTER\" \"$WINEPREFIX/system.reg\"\n");
        m_env->Set("FAKE_REG_AFTER", Path(QStringLiteral("after.reg")).toUtf8());
    }

    void cleanup()
    {
        TearDownSite();
    }

    // Which releases the changelog offers: older than the installed one (or the newest), with an
    // installer for this system; and the question before one is installed.
    void earlierReleases_perSystem_andTheQuestion_data()
    {
        QTest::addColumn<QString>("installed"); // empty: not installed
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QString>("ask");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("undone");
        QTest::addColumn<QString>("notePrefix");
        QTest::newRow("installed 3.1.0") << "3.1.0" << QStringList{"3.0.0", "2.0.0"} << "3.0.0"
                                         << "Replace 3.1.0 with 3.0.0?" << QStringList{"3.1.0"} << "Safe to update";
        QTest::newRow("installed 3.2.0, across a breaking release")
            << "3.2.0" << QStringList{"3.1.0", "3.0.0", "2.0.0"} << "2.0.0" << "Replace 3.2.0 with 2.0.0?"
            << QStringList{"3.2.0", "3.1.0", "3.0.0"} << "Heads up";
        QTest::newRow("not installed: older than the newest")
            << "" << QStringList{"3.1.0", "3.0.0", "2.0.0"} << "3.1.0" << "Install 3.1.0?" << QStringList{} << "";
        QTest::newRow("the oldest installed: none") << "2.0.0" << QStringList{} << "2.0.0" << "" << QStringList{} << "";
        // A newer release than the installed one, or one for macOS only, is never offered.
        QTest::newRow("newer asked for") << "3.0.0" << QStringList{"2.0.0"} << "3.1.0" << "" << QStringList{} << "";
        QTest::newRow("macOS only asked for") << "3.0.0" << QStringList{"2.0.0"} << "2.9.0" << "" << QStringList{} << "";
    }

    void earlierReleases_perSystem_andTheQuestion()
    {
        QFETCH(QString, installed);
        QFETCH(QStringList, offered);
        QFETCH(QString, ask);
        QFETCH(QString, question);
        QFETCH(QStringList, undone);
        QFETCH(QString, notePrefix);
        if (!installed.isEmpty())
            WriteUninstallEntries(Prefix(), {{QStringLiteral("the-hall"), installed}});
        ServeCatalog();
        const auto vm = MakeChecked();
        QVERIFY(Await(vm->RefreshAsync()));
        ProductRowViewModel* hall = RowOf(*vm, QStringLiteral("The Hall"));
        QVERIFY(hall);
        QCOMPARE(Versions(hall->EarlierReleasesList()), offered);
        QCOMPARE(hall->HasEarlierReleases(), !offered.isEmpty());

        hall->AskInstallRelease(ask);
        QCOMPARE(hall->IsConfirmingRelease(), !question.isEmpty());
        QCOMPARE(hall->ReleaseQuestion(), question);
        QCOMPARE(Versions(hall->ReleasesUndoneList()), undone);
        if (notePrefix.isEmpty())
            QCOMPARE(hall->ReleaseNote(), QString());
        else
            QVERIFY2(hall->ReleaseNote().startsWith(notePrefix), qPrintable(hall->ReleaseNote()));
        hall->DismissReleaseConfirmCommand()->Execute();
        QVERIFY(!hall->IsConfirmingRelease());
        QCOMPARE(ReadFile(m_dir->path() + QStringLiteral("/wine.log")), QByteArray("<missing>")); // nothing ran
    }

    // The earlier release goes the get-it button's way: downloaded, checked, run, detected again.
    void earlierRelease_isInstalled_thenAnUpdateIsAvailable()
    {
        WriteUninstallEntries(Prefix(), {{QStringLiteral("the-hall"), QStringLiteral("3.2.0")}});
        {
            QTemporaryDir other;
            WriteUninstallEntries(other.path(), {{QStringLiteral("the-hall"), QStringLiteral("3.0.0")}});
            WriteBytes(m_dir->path() + QStringLiteral("/after.reg"), ReadFile(other.path() + QStringLiteral("/system.reg")));
        }
        ServeCatalog();
        const auto vm = MakeChecked();
        QVERIFY(Await(vm->RefreshAsync()));
        ProductRowViewModel* hall = RowOf(*vm, QStringLiteral("The Hall"));
        QCOMPARE(hall->StatusText(), QStringLiteral("up to date"));
        QCOMPARE(vm->UpdatesAvailable(), 0);

        hall->AskInstallRelease(QStringLiteral("3.0.0"));
        QVERIFY(hall->ConfirmReleaseCommand()->CanExecute());
        hall->ConfirmReleaseCommand()->Execute();
        QVERIFY(hall->IsBusy());
        QVERIFY(!hall->IsConfirmingRelease());
        QVERIFY(hall->GetItCancelCommand()->CanExecute()); // "Cancel" on the card stops it
        QVERIFY(QTest::qWaitFor([&] { return RowOf(*vm, QStringLiteral("The Hall")) != hall && !vm->IsBusy(); }, 30000));

        hall = RowOf(*vm, QStringLiteral("The Hall"));
        QVERIFY(!hall->IsBusy());
        QCOMPARE(hall->OperationErrorText(), QString());
        QCOMPARE(hall->InstalledVersion(), QStringLiteral("3.0.0"));
        QCOMPARE(hall->StatusText(), QStringLiteral("update available"));
        QCOMPARE(vm->UpdatesAvailable(), 1);
        QVERIFY(vm->StatusLine().startsWith(QStringLiteral("1 update available \u00B7 checked ")));
        QCOMPARE(Versions(hall->EarlierReleasesList()), QStringList{QStringLiteral("2.0.0")});
        const QByteArray log = ReadFile(m_dir->path() + QStringLiteral("/wine.log"));
        QVERIFY2(log.endsWith("hall-3.0.0.exe\n"), log.constData());
    }

    // An earlier release whose file is not what the catalog says is refused like any download.
    void earlierRelease_thatFailsItsCheck_isRefused()
    {
        WriteUninstallEntries(Prefix(), {{QStringLiteral("the-hall"), QStringLiteral("3.1.0")}});
        ServeCatalog();
        CannedResponse other;
        other.ContentType = "application/octet-stream";
        other.Body = std::string(5000, 'x'); // the right size, another digest
        m_server->Serve("/dl/hall-3.0.0.exe", other);
        const auto vm = MakeChecked();
        QVERIFY(Await(vm->RefreshAsync()));
        ProductRowViewModel* hall = RowOf(*vm, QStringLiteral("The Hall"));
        hall->AskInstallRelease(QStringLiteral("3.0.0"));
        QVERIFY(Await(hall->ConfirmReleaseCommand()->ExecuteAsync()));
        QVERIFY2(hall->OperationErrorText().contains(QStringLiteral("sha256 mismatch")), qPrintable(hall->OperationErrorText()));
        QVERIFY(!hall->IsBusy());
        QCOMPARE(ReadFile(m_dir->path() + QStringLiteral("/wine.log")), QByteArray("<missing>"));
    }

    // "Cancel" on the card stops an earlier release's download as it stops the get-it button's:
    // idle again, no message, nothing run, nothing refreshed.
    void earlierRelease_cancelledDuringItsDownload()
    {
        WriteUninstallEntries(Prefix(), {{QStringLiteral("the-hall"), QStringLiteral("3.1.0")}});
        ServeCatalog();
        CannedResponse slow;
        slow.ContentType = "application/octet-stream";
        slow.Body = m_installer.toStdString();
        slow.PieceSize = 500;
        slow.PieceDelay = std::chrono::milliseconds(200);
        m_server->Serve("/dl/hall-3.0.0.exe", slow);
        const auto vm = MakeChecked();
        QVERIFY(Await(vm->RefreshAsync()));
        ProductRowViewModel* hall = RowOf(*vm, QStringLiteral("The Hall"));
        hall->AskInstallRelease(QStringLiteral("3.0.0"));
        QFuture<void> install = hall->ConfirmReleaseCommand()->ExecuteAsync();
        QVERIFY(QTest::qWaitFor([&] { return hall->StatusMessage().startsWith(QStringLiteral("Downloading\u2026 ")); }, 10000));
        QVERIFY(hall->GetItCancelCommand()->CanExecute());
        hall->GetItCancelCommand()->Execute();
        QVERIFY(Await(install));
        QVERIFY(!hall->IsBusy());
        QCOMPARE(hall->OperationErrorText(), QString());
        QCOMPARE(RowOf(*vm, QStringLiteral("The Hall")), hall); // no refresh
        QCOMPARE(hall->InstalledVersion(), QStringLiteral("3.1.0"));
        QCOMPARE(ReadFile(m_dir->path() + QStringLiteral("/wine.log")), QByteArray("<missing>"));
    }

    // Skipping: "update skipped", not counted, remembered across a restart, offered again by a
    // newer release; "Don't skip" undoes it and leaves a file without skips as it was.
    void skip_acrossARestart_andANewerRelease_thenUnskip()
    {
        WriteUninstallEntries(Prefix(), {{QStringLiteral("the-hall"), QStringLiteral("3.1.0")}});
        ServeCatalog();
        {
            const auto vm = MakeChecked();
            QVERIFY(Await(vm->RefreshAsync()));
            const QByteArray withoutSkips = ReadFile(SettingsFile());
            ProductRowViewModel* hall = RowOf(*vm, QStringLiteral("The Hall"));
            QCOMPARE(vm->UpdatesAvailable(), 1);
            QVERIFY(hall->CanSkip());
            QVERIFY(!RowOf(*vm, QStringLiteral("The Porch"))->CanSkip()); // nothing to skip
            vm->ShowChangelog(hall);

            QVERIFY(hall->SkipVersionCommand()->CanExecute());
            QVERIFY(Await(hall->SkipVersion()));
            hall = RowOf(*vm, QStringLiteral("The Hall"));
            QCOMPARE(hall->StatusText(), QStringLiteral("update skipped"));
            QVERIFY(hall->IsSkipped() && !hall->IsUpdate() && !hall->CanGetIt() && !hall->CanSkip());
            QVERIFY(hall->HasChanges()); // the changelog still says what is held back
            QCOMPARE(vm->ChangelogProduct(), hall); // the open changelog shows the new row
            QCOMPARE(vm->UpdatesAvailable(), 0);
            QVERIFY(vm->StatusLine().startsWith(QStringLiteral("Everything installed is up to date \u00B7 checked ")));
            QCOMPARE(ReadFile(SettingsFile()), withoutSkips.chopped(1) + R"(,"skippedVersions":{"the-hall":"3.2.0"}})");
        }
        {
            // A new start reads the skip back.
            const auto vm = MakeChecked();
            QVERIFY(Await(vm->RefreshAsync()));
            QCOMPARE(RowOf(*vm, QStringLiteral("The Hall"))->StatusText(), QStringLiteral("update skipped"));
            QCOMPARE(vm->UpdatesAvailable(), 0);

            // A newer release than the skipped one is offered again, and counted.
            ServeCatalog("3.3.0", VerifiedRelease("3.3.0", "none", m_installer));
            QVERIFY(Await(vm->RefreshAsync()));
            QCOMPARE(RowOf(*vm, QStringLiteral("The Hall"))->StatusText(), QStringLiteral("update available"));
            QCOMPARE(vm->UpdatesAvailable(), 1);
            QVERIFY(vm->StatusLine().startsWith(QStringLiteral("1 update available")));

            // Back to 3.2.0 newest: still skipped; "Don't skip" offers it again.
            ServeCatalog();
            QVERIFY(Await(vm->RefreshAsync()));
            ProductRowViewModel* hall = RowOf(*vm, QStringLiteral("The Hall"));
            QCOMPARE(hall->StatusText(), QStringLiteral("update skipped"));
            QVERIFY(hall->UnskipVersionCommand()->CanExecute());
            QVERIFY(Await(hall->UnskipVersion()));
            hall = RowOf(*vm, QStringLiteral("The Hall"));
            QCOMPARE(hall->StatusText(), QStringLiteral("update available"));
            QCOMPARE(hall->GetItLabel(), QStringLiteral("Update \u2192"));
            QCOMPARE(vm->UpdatesAvailable(), 1);
            QVERIFY(!ReadFile(SettingsFile()).contains("skippedVersions"));
        }
        {
            const auto vm = MakeChecked();
            QVERIFY(Await(vm->RefreshAsync()));
            QCOMPARE(RowOf(*vm, QStringLiteral("The Hall"))->StatusText(), QStringLiteral("update available"));
        }
    }
};

QUENMARK_VIEWMODEL_TEST_CLASS(VersionChoiceTests)
#include "VersionChoiceTests.moc"
