// Starting installers and uninstallers. On Linux they run through `wine`; here $WINE names a small
// script that records its arguments and exits with code 3, or holds until a file appears, so the
// service's own start, wait, cancellation and messages are exercised with real processes.

#include "Services/Installing/ProductInstaller.h"

#include "Services/Common/OperationCanceled.h"
#include "Support/LoopbackServer.h"
#include "Support/ProgressRecorder.h"
#include "Support/QtPrinters.h"
#include "Support/TestSandbox.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPromise>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <mutex>

using namespace Quenmark;
using namespace Quenmark::Testing;
using namespace std::chrono_literals;

namespace {

class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Records its arguments one per line, waits while the hold file is named and missing (and
        // its folder is still there), and fails with exit code 3, which the service does not look at.
        const QString script = m_dir.path() + "/fake-wine";
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n"
                   "printf '%s\\n' \"$@\" > \"$FAKE_WINE_LOG\"\n"
                   "if [ -n \"$FAKE_WINE_HOLD\" ]; then\n"
                   "  while [ ! -e \"$FAKE_WINE_HOLD\" ] && [ -d \"${FAKE_WINE_HOLD%/*}\" ]; do sleep 0.05; done\n"
                   "fi\n"
                   "exit 3\n");
        file.close();
        // The script must be executable for the service to run it as Wine.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_env.Set("WINE", script.toUtf8());
        // Any use of the wineserver variable only runs /bin/true.
        m_env.Set("WINESERVER", QByteArray("/bin/true"));
        m_env.Set("FAKE_WINE_LOG", Log().toUtf8());
        // No hold by default, so the script exits at once unless a test sets one.
        m_env.Set("FAKE_WINE_HOLD", std::nullopt);
        // The prefix under the test's folder is where Installed creates drive_c files.
        m_env.Set("WINEPREFIX", (m_dir.path() + "/prefix").toUtf8());
    }

    QString Log() const { return m_dir.path() + "/wine.log"; }
    QString Hold() const { return m_dir.path() + "/hold"; }
    // Empty when the log does not exist, that is when the script never ran; the empty string after
    // the final newline is dropped.
    QStringList Arguments() const
    {
        QFile file(Log());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        if (!lines.isEmpty() && lines.back().isEmpty())
            lines.removeLast();
        return lines;
    }
    ProductInstaller Installer() const
    {
        return ProductInstaller(QString::fromStdString(m_server.BaseUrl()), m_dir.path() + "/Downloads");
    }
    // The catalog path is given with backslashes ("win\Setup.exe") while the server answers
    // "/win/Setup.exe", so the tests also cover the mapping from one to the other.
    Artifact ServeInstaller(const std::string& file = "win/Setup.exe", const std::string& body = std::string(50'000, 'i'))
    {
        CannedResponse canned;
        canned.Body = body;
        m_server.Serve("/" + file, canned);
        Artifact artifact;
        artifact.File = QString::fromStdString(file).replace(u'/', u'\\');
        artifact.Bytes = qint64(body.size());
        artifact.Sha256 = QString::fromLatin1(
            QCryptographicHash::hash(QByteArray::fromStdString(body), QCryptographicHash::Sha256).toHex());
        return artifact;
    }
    // Creates an empty file at drive_c/relative in the prefix, making its folders, and returns its
    // host path; the results of mkpath and open are not checked.
    QString Installed(const QString& relative)
    {
        const QString path = m_dir.path() + "/prefix/drive_c/" + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        return path;
    }

    QTemporaryDir m_dir;
    ScopedEnv m_env;
    LoopbackServer m_server;
};

const QString Running = QStringLiteral("Installer is running \u2014 follow its prompts.");
// Used as the product id, which names the product's folder under Downloads (see the target path in
// the first install test).
const QString Hall = QStringLiteral("quenmark-hall");

// A quoted program ends at its closing quote even with no space after it; an unquoted or
// unterminated one ends at the first whitespace, keeping any quote; outer whitespace is trimmed
// and the arguments are kept raw, quotes included.
TEST(SplitCommand, TheTable)
{
    const struct {
        const char* command;
        const char* program;
        const char* arguments;
    } cases[] = {
        {R"("C:\Program Files\Quenmark\unins000.exe" /SILENT)", R"(C:\Program Files\Quenmark\unins000.exe)", "/SILENT"},
        {R"("C:\Program Files\Quenmark\unins000.exe")", R"(C:\Program Files\Quenmark\unins000.exe)", ""},
        {R"("C:\Program Files\Quenmark\unins000.exe"/S)", R"(C:\Program Files\Quenmark\unins000.exe)", "/S"},
        {R"(C:\Quenmark\unins000.exe /S)", R"(C:\Quenmark\unins000.exe)", "/S"},
        {R"(C:\Program Files\Quenmark\unins000.exe)", R"(C:\Program)", R"(Files\Quenmark\unins000.exe)"},
        {R"("C:\Program Files\unins000.exe /S)", R"("C:\Program)", R"(Files\unins000.exe /S)"},
        {"  \t\"C:\\Q\\u.exe\"   \t /S /LOG=\"x y\"  ", R"(C:\Q\u.exe)", "/S /LOG=\"x y\""},
        {"  C:\\Q\\u.exe    /S  ", R"(C:\Q\u.exe)", "/S"},
        {"MsiExec.exe /X{1234}", "MsiExec.exe", "/X{1234}"},
        {"", "", ""},
        {"   ", "", ""},
        {"\"\"", "", ""},
        {"\"", "\"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const auto [program, arguments] = ProductInstaller::SplitCommand(QString::fromUtf8(c.command));
        EXPECT_EQ(program, QString::fromUtf8(c.program));
        EXPECT_EQ(arguments, QString::fromUtf8(c.arguments));
    }
}

TEST_F(LaunchTest, InstallRunsTheVerifiedFileAndWaitsThenReusesIt)
{
    const Artifact artifact = ServeInstaller();
    ProgressRecorder fresh;
    // The full sequence for a fresh download ends in the wait for the installer.
    EXPECT_EQ(Installer().RunAsync(Hall, artifact, fresh.Sink(), {}).result(), InstallOutcome::Succeeded());
    EXPECT_EQ(fresh.Milestones(), (std::vector<QString>{"Downloading\u2026", "Verifying\u2026",
                                                        "Starting the installer\u2026", Running}));
    const QString target = m_dir.path() + "/Downloads/quenmark-hall/Setup.exe";
    // Wine is given the host path of the verified file as its only argument.
    EXPECT_EQ(Arguments(), QStringList{target});
    const std::vector<InstallProgress> all = fresh.All();
    EXPECT_EQ(all[all.size() - 2], (InstallProgress{InstallStage::Launching, std::nullopt, "Starting the installer\u2026"}));
    EXPECT_EQ(all.back(), (InstallProgress{InstallStage::WaitingForInstaller, std::nullopt, Running}));

    ProgressRecorder reused;
    // The same artifact again, through the synchronous Run.
    EXPECT_EQ(Installer().Run(Hall, artifact, reused.Sink(), {}), InstallOutcome::Succeeded());
    ASSERT_FALSE(reused.All().empty());
    // The reuse report is at the Verifying stage with 100%.
    EXPECT_EQ(reused.All().front(), (InstallProgress{InstallStage::Verifying, 100.0, "Already downloaded and verified."}));
    EXPECT_EQ(reused.Milestones(),
              (std::vector<QString>{"Already downloaded and verified.", "Starting the installer\u2026", Running}));
    // Across both runs the file was fetched once.
    EXPECT_EQ(m_server.HitCount("/win/Setup.exe"), 1);
}

TEST_F(LaunchTest, ProductsWhoseFilesShareAFinalNameKeepTheirOwnCopies)
{
    // Both files are named Setup.exe; only the product ids tell their copies apart.
    const Artifact alpha = ServeInstaller("alpha/Setup.exe", std::string(40'000, 'a'));
    const Artifact beta = ServeInstaller("beta/Setup.exe", std::string(30'000, 'b'));
    EXPECT_EQ(Installer().Run(QStringLiteral("alpha"), alpha, {}, {}), InstallOutcome::Succeeded());
    // Each product's copy sits in its own folder under Downloads.
    EXPECT_EQ(Arguments(), QStringList{m_dir.path() + "/Downloads/alpha/Setup.exe"});
    EXPECT_EQ(Installer().Run(QStringLiteral("beta"), beta, {}, {}), InstallOutcome::Succeeded());
    EXPECT_EQ(Arguments(), QStringList{m_dir.path() + "/Downloads/beta/Setup.exe"});

    // Each verified copy is still there: both are reused, neither is fetched again.
    for (const auto& [id, artifact] : {std::pair{"alpha", alpha}, std::pair{"beta", beta}}) {
        SCOPED_TRACE(id);
        ProgressRecorder reports;
        EXPECT_EQ(Installer().Run(QString::fromUtf8(id), artifact, reports.Sink(), {}), InstallOutcome::Succeeded());
        ASSERT_FALSE(reports.All().empty());
        EXPECT_EQ(reports.All().front().Message, QStringLiteral("Already downloaded and verified."));
    }
    EXPECT_EQ(m_server.HitCount("/alpha/Setup.exe"), 1);
    EXPECT_EQ(m_server.HitCount("/beta/Setup.exe"), 1);
}

TEST_F(LaunchTest, AProductIdThatIsNoPlainNameDownloadsNothing)
{
    const Artifact artifact = ServeInstaller();
    // Empty and dot names, path separators of either kind, a drive prefix, a device name, a
    // trailing dot and a control character.
    for (const char* id : {"", ".", "..", "../quenmark-hall", "a/b", "a\\b", "C:hall", "nul", "hall.", "hall\t"}) {
        SCOPED_TRACE(id);
        ProgressRecorder reports;
        EXPECT_EQ(Installer().Run(QString::fromUtf8(id), artifact, reports.Sink(), {}),
                  InstallOutcome::Failed("Something went wrong downloading the installer."));
        EXPECT_TRUE(reports.All().empty());
    }
    EXPECT_TRUE(m_server.Requests().empty());
    EXPECT_FALSE(QFile::exists(Log()));
}

TEST_F(LaunchTest, TheProgramsOwnInstallerIsStartedAndNotWaitedFor)
{
    const Artifact artifact = ServeInstaller();
    // With a hold the script would run until the file appears.
    m_env.Set("FAKE_WINE_HOLD", Hold().toUtf8()); // it would run until the file appears
    ProgressRecorder reports;
    // isSelf is true: Run succeeds once the program has started, with no WaitingForInstaller
    // report.
    EXPECT_EQ(Installer().Run(Hall, artifact, reports.Sink(), {}, /*isSelf=*/true), InstallOutcome::Succeeded());
    EXPECT_EQ(reports.Milestones(),
              (std::vector<QString>{"Downloading\u2026", "Verifying\u2026", "Starting the installer\u2026"}));
    // Lets the still running script end.
    QFile(Hold()).open(QIODevice::WriteOnly);
}

TEST_F(LaunchTest, CancellingTheWaitLeavesTheProgramRunning)
{
    m_env.Set("FAKE_WINE_HOLD", Hold().toUtf8());
    const QString program = Installed("Quenmark/unins000.exe");
    std::stop_source stop;
    // A quoted program followed by one argument.
    auto future = Installer().UninstallAsync(QStringLiteral("\"%1\" /SILENT").arg(program),
                                             [&](const InstallProgress& progress) {
                                                 if (progress.Stage == InstallStage::WaitingForInstaller)
                                                     stop.request_stop();
                                             },
                                             stop.get_token());
    // The wait ends with OperationCanceled while the uninstaller is still held.
    EXPECT_THROW(future.waitForFinished(), OperationCanceled);
    // The uninstaller was started and is still there to finish.
    for (int i = 0; i < 200 && Arguments().isEmpty(); ++i)
        QThread::msleep(10);
    EXPECT_EQ(Arguments(), (QStringList{program, "/SILENT"}));
    // Lets the held uninstaller end.
    QFile(Hold()).open(QIODevice::WriteOnly);
}

TEST_F(LaunchTest, AStoppedWaitLearnsWhenTheProgramHasEnded)
{
    m_env.Set("FAKE_WINE_HOLD", Hold().toUtf8());
    const QString program = Installed("Quenmark/unins000.exe");
    std::stop_source stop;
    QSemaphore ended;
    std::atomic<int> calls = 0;
    // The fourth argument is called when the program ends after the wait has stopped.
    auto future = Installer().UninstallAsync(
        program,
        [&](const InstallProgress& progress) {
            if (progress.Stage == InstallStage::WaitingForInstaller)
                stop.request_stop();
        },
        stop.get_token(), [&] {
            ++calls;
            ended.release();
        });
    EXPECT_THROW(future.waitForFinished(), OperationCanceled);
    EXPECT_EQ(calls, 0); // the uninstaller is still held

    QFile(Hold()).open(QIODevice::WriteOnly);
    // Up to 30 s for the held uninstaller to end and the callback to run.
    EXPECT_TRUE(ended.tryAcquire(1, 30'000));
    EXPECT_EQ(calls, 1);

    // A wait that ends with the program's exit settles the future instead; the callback is never
    // called (the exit has been handled by the time the future finishes).
    EXPECT_EQ(Installer().Uninstall(program, {}, {}, [&] { ++calls; }), InstallOutcome::Succeeded());
    EXPECT_EQ(calls, 1);
}

TEST_F(LaunchTest, WaitingInstallersHoldNoPoolThread)
{
    // Two pool threads, as on a two-core computer; three installers that run until released.
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    // Two pool threads for three held installers: if a waiting installer kept a thread, the third
    // would never report.
    pool->setMaxThreadCount(2);
    const auto restore = qScopeGuard([&] { pool->setMaxThreadCount(threads); });
    m_env.Set("FAKE_WINE_HOLD", Hold().toUtf8());
    const Artifact artifact = ServeInstaller();

    QSemaphore waiting;
    std::vector<QFuture<InstallOutcome>> installs;
    for (const char* id : {"one", "two", "three"}) {
        // A different id for each run, so each downloads into its own folder.
        installs.push_back(Installer().RunAsync(QString::fromUtf8(id), artifact, [&](const InstallProgress& progress) {
            if (progress.Stage == InstallStage::WaitingForInstaller)
                waiting.release();
        }, {}));
    }
    // Bounded, so that installs stuck behind waiting ones fail the test instead of hanging it.
    const bool allWaiting = waiting.tryAcquire(3, 30'000);
    // Released before the check, so the held scripts end even when the test fails.
    QFile(Hold()).open(QIODevice::WriteOnly);
    EXPECT_TRUE(allWaiting);
    for (QFuture<InstallOutcome>& install : installs)
        EXPECT_EQ(install.result(), InstallOutcome::Succeeded());
}

TEST_F(LaunchTest, UninstallStartsTheRegisteredProgramInThePrefix)
{
    Installed("Program Files/Quenmark Hall/unins000.exe");
    ProgressRecorder reports;
    // Outer whitespace and a quoted argument holding a space.
    const QString command = QStringLiteral(R"(  "C:\Program Files\Quenmark Hall\unins000.exe" /SILENT /LOG="C:\a b.txt"  )");
    EXPECT_EQ(Installer().UninstallAsync(command, reports.Sink(), {}).result(), InstallOutcome::Succeeded());
    // An uninstall reports only these two stages: nothing is downloaded.
    EXPECT_EQ(reports.All(),
              (std::vector<InstallProgress>{
                  {InstallStage::Launching, std::nullopt, "Starting the uninstaller\u2026"},
                  {InstallStage::WaitingForInstaller, std::nullopt, "Uninstaller is running \u2014 follow its prompts."}}));
    // The program is passed as its Windows path, and the quotes around the log argument are
    // removed, leaving "/LOG=C:\a b.txt" as one argument.
    EXPECT_EQ(Arguments(),
              (QStringList{R"(C:\Program Files\Quenmark Hall\unins000.exe)", "/SILENT", R"(/LOG=C:\a b.txt)"}));
}

TEST_F(LaunchTest, AMissingUninstallerIsNotStarted)
{
    Installed("Program Files/Quenmark Hall/unins000.exe");
    // A folder named like an executable, which is refused as the program.
    Installed("Program Files/Folder.exe/keep");
    for (const char* command : {"", "   ", R"("C:\Program Files\Gone\unins000.exe" /S)",
                                R"(C:\Program Files\Quenmark Hall\unins000.exe)", // unquoted with spaces
                                "msiexec.exe /X{1234}",                          // no search path
                                R"("C:\Program Files\Folder.exe")"}) {
        SCOPED_TRACE(command);
        ProgressRecorder reports;
        EXPECT_EQ(Installer().Uninstall(QString::fromUtf8(command), reports.Sink(), {}),
                  InstallOutcome::Failed("The uninstaller isn't where the registry says it is."));
        // Refused before any report.
        EXPECT_TRUE(reports.All().empty());
    }
    EXPECT_FALSE(QFile::exists(Log()));
}

// Without Wine nothing is downloaded: the user learns at once what is missing.
TEST_F(LaunchTest, NoWineStopsTheInstallBeforeTheDownload)
{
    QDir().mkpath(m_dir.path() + "/folder");
    QFile notExecutable(m_dir.path() + "/not-executable");
    ASSERT_TRUE(notExecutable.open(QIODevice::WriteOnly));
    notExecutable.close();
    const QString emptyFolder = m_dir.path() + "/empty";
    QDir().mkpath(emptyFolder);
    const struct {
        const char* Why;
        std::optional<QByteArray> Wine;
        std::optional<QByteArray> Path;
    } cases[] = {
        {"a missing program", QByteArray("/nonexistent/wine"), std::nullopt},
        {"a folder", (m_dir.path() + "/folder").toUtf8(), std::nullopt},
        {"a file that is not executable", notExecutable.fileName().toUtf8(), std::nullopt},
        {"no wine on the PATH", std::nullopt, emptyFolder.toUtf8()},
        {"a name found on no PATH folder", QByteArray("wine-nowhere"), emptyFolder.toUtf8() + ":" + emptyFolder.toUtf8()},
    };
    const Artifact artifact = ServeInstaller();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Why);
        // An inner environment for each case; a WINE of nullopt unsets it, so "wine" is searched
        // for on the case's PATH.
        ScopedEnv env;
        env.Set("WINE", c.Wine);
        if (c.Path)
            env.Set("PATH", c.Path);
        ProgressRecorder reports;
        EXPECT_EQ(Installer().Run(Hall, artifact, reports.Sink(), {}),
                  InstallOutcome::Failed(QString::fromUtf8("Wine is needed to run Windows installers, and it isn't "
                                                           "installed. Install it (usually \u201Csudo apt install "
                                                           "wine\u201D), then try again.")));
        // The check comes before the first report.
        EXPECT_TRUE(reports.All().empty());
    }
    EXPECT_TRUE(m_server.Requests().empty());
    // Not even the downloads folder was created.
    EXPECT_FALSE(QDir(m_dir.path() + "/Downloads").exists());
}

TEST_F(LaunchTest, AWineThatCannotRunMeansNoProcess)
{
    // Executable, but no program the system can run: the start itself fails, after the download.
    QFile garbage(m_dir.path() + "/garbage-wine");
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // The literal is split so the hex escape "\x7f" does not take the following "E" as another hex
    // digit.
    garbage.write("\x7f" "ELF garbage");
    garbage.close();
    garbage.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_env.Set("WINE", garbage.fileName().toUtf8());
    const Artifact artifact = ServeInstaller();
    ProgressRecorder reports;
    // The start itself fails, after download and verification, with its own message.
    EXPECT_EQ(Installer().Run(Hall, artifact, reports.Sink(), {}), InstallOutcome::Failed("Could not start the installer."));
    // Launching is the last stage reached.
    EXPECT_EQ(reports.Milestones().back(), "Starting the installer\u2026");
}

TEST_F(LaunchTest, NoWineMeansNoProcess)
{
    m_env.Set("WINE", QByteArray("/nonexistent/wine"));
    const QString program = Installed("Quenmark/unins000.exe");
    // The same failure through the synchronous and the asynchronous uninstall.
    EXPECT_EQ(Installer().Uninstall(program, {}, {}), InstallOutcome::Failed("Could not start the uninstaller."));
    EXPECT_EQ(Installer().UninstallAsync(program, {}, {}).result(),
              InstallOutcome::Failed("Could not start the uninstaller."));
}

} // namespace

TEST_F(LaunchTest, AGateHoldsTheStartWithoutAThread_AndTheFileIsCheckedAgainWhenItOpens)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    // One pool thread: the gate's wait must not occupy it, or the task below could not run.
    pool->setMaxThreadCount(1);
    const auto restore = qScopeGuard([&] { pool->setMaxThreadCount(threads); });
    const std::string body(50'000, 'i');
    const Artifact artifact = ServeInstaller("win/Setup.exe", body);
    const QString target = m_dir.path() + "/Downloads/quenmark-hall/Setup.exe";

    // The promise behind the gate's future; finishing it lets the start go ahead.
    QPromise<void> turn;
    turn.start();
    QSemaphore asked;
    ProgressRecorder reports;
    QFuture<InstallOutcome> install =
        Installer().RunAsync(Hall, artifact, reports.Sink(), {}, false, std::nullopt, {}, [&] {
            QFuture<void> opens = turn.future();
            asked.release(); // last: the test goes on from here
            return opens;
        });
    // Up to 30 s for the install to be downloaded and verified and to ask the gate.
    ASSERT_TRUE(asked.tryAcquire(1, 30'000));

    // Verified and waiting: nothing started, and the pool's one thread is free for other work.
    QFuture<int> other = QtConcurrent::run([] { return 7; });
    // Polls for up to 30 s.
    for (int i = 0; i < 3000 && !other.isFinished(); ++i)
        QThread::msleep(10);
    ASSERT_TRUE(other.isFinished());
    EXPECT_TRUE(Arguments().isEmpty());
    EXPECT_FALSE(install.isFinished());

    // Another file takes the verified one's name while it waits: it is not what gets started.
    {
        QFile swapped(target);
        ASSERT_TRUE(swapped.open(QIODevice::WriteOnly | QIODevice::Truncate));
        swapped.write(QByteArray(50'000, 'x'));
    }
    // Opens the gate: the file is checked again before the start.
    turn.finish();
    EXPECT_EQ(install.result(), InstallOutcome::Succeeded());
    EXPECT_EQ(Arguments(), QStringList{target});
    // The swapped file failed the second check and was downloaded once more.
    EXPECT_EQ(m_server.HitCount("/win/Setup.exe"), 2);
    QFile started(target);
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    // What was started is the downloaded body, not the swapped bytes.
    EXPECT_EQ(started.readAll(), QByteArray::fromStdString(body));
    EXPECT_EQ(reports.Milestones().back(), Running);
}

TEST_F(LaunchTest, AStopOrAGateThatNeverOpensStartsNothing)
{
    const Artifact artifact = ServeInstaller();
    for (const bool stopped : {true, false}) {
        SCOPED_TRACE(stopped ? "stopped while waiting" : "gate dropped");
        std::stop_source stop;
        // Shared so that one case can destroy the promise while the gate's lambda still refers to
        // the pointer holding it; the lambda has already run by then.
        auto turn = std::make_shared<QPromise<void>>();
        turn->start();
        QSemaphore asked;
        QFuture<InstallOutcome> install =
            Installer().RunAsync(Hall, artifact, {}, stop.get_token(), false, std::nullopt, {}, [&] {
                QFuture<void> opens = turn->future();
                asked.release(); // last: the test goes on from here, and may drop the promise
                return opens;
            });
        ASSERT_TRUE(asked.tryAcquire(1, 30'000));
        if (stopped)
            stop.request_stop();
        else
            turn.reset(); // a promise that goes unfinished cancels its future
        // Either way the run ends with OperationCanceled.
        EXPECT_THROW(install.waitForFinished(), OperationCanceled);
        // Nothing was started.
        EXPECT_TRUE(Arguments().isEmpty());
    }
}
