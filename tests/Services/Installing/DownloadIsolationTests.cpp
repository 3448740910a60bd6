// One download of a file at a time, and only verified bytes under the final name or started:
// rival installs of the same file in another thread and in another process (the site serving them
// a substituted body), special files standing at the ".part" and final names, and a file cut short
// while it is verified. Installers are "started" by a script named in $WINE that records the path
// it was given and the SHA-256 of what it found there.

#include "Services/Installing/DownloadLock.h"
#include "Services/Installing/ProductInstaller.h"

#include "Services/Common/OperationCanceled.h"
#include "Support/LoopbackServer.h"
#include "Support/ProgressRecorder.h"
#include "Support/QtPrinters.h"
#include "Support/SignedFixtures.h"
#include "Support/TestFiles.h"
#include "Support/TestSandbox.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Quenmark;
using namespace Quenmark::Testing;
using namespace std::chrono_literals;

namespace {

const QString Mismatch = QStringLiteral("The download doesn't match what 127.0.0.1 published (sha256 mismatch). Try again.");
const QString DiskFailure = QStringLiteral("Couldn't write the download to disk.");
const QString Product = QStringLiteral("quenmark-hall");

std::string Digest(const std::string& bytes)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256).toHex().toStdString();
}

Artifact ArtifactFor(const std::string& body, bool isSigned = false)
{
    Artifact artifact;
    artifact.File = QStringLiteral("win/Setup.exe");
    artifact.Bytes = qint64(body.size());
    artifact.Sha256 = QString::fromStdString(Digest(body));
    artifact.Signed = isSigned;
    return artifact;
}

// Waits at most `limit` for a byte on `fd`; true when one came.
bool ByteArrives(int fd, std::chrono::milliseconds limit)
{
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, int(limit.count())) != 1)
        return false;
    char byte;
    return ::read(fd, &byte, 1) == 1;
}

void Signal(int fd)
{
    [[maybe_unused]] const ssize_t written = ::write(fd, "x", 1);
}

bool IsRegularFile(const QString& path)
{
    struct stat info {};
    return ::lstat(path.toLocal8Bit().constData(), &info) == 0 && S_ISREG(info.st_mode);
}

struct Pipe {
    int ends[2] = {-1, -1};
    int& read = ends[0];
    int& write = ends[1];
    Pipe() { EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0); }
    Pipe(const Pipe&) = delete;
    ~Pipe()
    {
        ::close(read);
        ::close(write);
    }
};

class IsolationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(ProductFolder()));
        const QString script = m_dir.path() + "/fake-wine";
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n"
                   "if [ -f \"$1\" ] && [ ! -L \"$1\" ]; then d=$(sha256sum < \"$1\" | cut -c1-64); else d=not-a-file; fi\n"
                   "printf '%s %s\\n' \"$1\" \"$d\" >> \"$FAKE_WINE_LOG\"\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_env.Set("WINE", script.toUtf8());
        m_env.Set("WINESERVER", QByteArray("/bin/true"));
        m_env.Set("FAKE_WINE_LOG", (m_dir.path() + "/started.log").toUtf8());
        m_env.Set("WINEPREFIX", (m_dir.path() + "/prefix").toUtf8());
    }

    QString Folder() const { return m_dir.path() + "/Downloads"; }
    // The product's own folder inside the downloads folder.
    QString ProductFolder() const { return Folder() + u'/' + Product; }
    QString Target() const { return ProductFolder() + "/Setup.exe"; }
    // "<path> <sha256>" for every installer started, in order.
    QStringList Started() const
    {
        QStringList lines = QString::fromUtf8(ReadFile(m_dir.path() + "/started.log")).split(u'\n', Qt::SkipEmptyParts);
        if (lines == QStringList{"<missing>"})
            return {};
        return lines;
    }
    QString StartedLine(const std::string& body) const { return Target() + u' ' + QString::fromStdString(Digest(body)); }

    ProductInstaller Installer(AuthenticodeVerifier verifier = AuthenticodeVerifier()) const
    {
        return ProductInstaller(QString::fromStdString(m_server.BaseUrl()), Folder(), 1min, std::move(verifier));
    }
    // The first request for the installer gets `genuine`, every later one `substituted`.
    void ServeGenuineThenSubstituted(const std::string& genuine, const std::string& substituted,
                                     std::size_t pieceSize = 0, std::chrono::milliseconds pieceDelay = 0ms)
    {
        m_server.Handle("/win/Setup.exe", [=, served = std::make_shared<std::atomic<int>>(0)](const RecordedRequest&) {
            CannedResponse canned;
            canned.ContentType = "application/octet-stream";
            canned.Body = (*served)++ == 0 ? genuine : substituted;
            canned.PieceSize = pieceSize;
            canned.PieceDelay = pieceDelay;
            return canned;
        });
    }

    QTemporaryDir m_dir;
    LoopbackServer m_server;
    ScopedEnv m_env;
};

// The rival install: waits for a byte on `go`, downloads the same file into the same place,
// sends a byte on `written` once its whole body is on disk and waits for a second byte on `go`
// (the first install has ended) before it goes on to verify, and writes its result (the outcome's
// message, "ok", or the exception) to `result`. Runs in a thread or in a forked child alike, so it
// touches nothing of the test's objects (a forked child has none of their threads).
void RunRival(const std::string& base, const QString& folder, const Artifact& artifact, const QString& target, int go,
              int written, int result)
{
    std::string message;
    if (!ByteArrives(go, 60s)) {
        message = "never told to start";
    } else {
        try {
            const ProductInstaller installer(QString::fromStdString(base), folder, 1min,
                                             AuthenticodeVerifier(QStringLiteral("Quenmark"), SignedFixtures::TrustingTheTestRoot()));
            bool told = false;
            const auto outcome = installer.DownloadAndVerify(
                artifact, target,
                [&](const InstallProgress& report) {
                    if (!told && report.PercentComplete && *report.PercentComplete >= 100.0) {
                        told = true;
                        Signal(written);
                        ByteArrives(go, 60s); // holds its file until the first install has ended
                    }
                },
                {});
            message = outcome ? outcome->Error.value_or(QString()).toStdString() : "ok";
        } catch (const std::exception& e) {
            message = std::string("exception: ") + e.what();
        }
    }
    [[maybe_unused]] const ssize_t sent = ::write(result, message.data(), message.size());
}

std::string ReadResult(int fd)
{
    std::string text;
    char buffer[512];
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 60'000) != 1)
            return text + "<no answer>";
        const ssize_t read = ::read(fd, buffer, sizeof buffer);
        if (read <= 0)
            return text;
        text.append(buffer, std::size_t(read));
    }
}

// While the first install checks the signature of the genuine file (the hook runs inside the
// chain check, after both digests), a rival install of the same file, in another thread or
// process, downloads a substituted body of the same size. The rival must wait for the first one:
// the first starts the genuine file, the rival's substituted body is refused, and only the
// genuine file is ever under the final name.
TEST_F(IsolationTest, ARivalDownloadOfTheSameFileNeverGetsItsBytesStarted)
{
    QUENMARK_REQUIRE_SIGNED_FIXTURES();
    const std::string genuine = ReadFile(SignedFixtures::Path(QStringLiteral("signed-cn.exe"))).toStdString();
    std::string substituted = genuine;
    substituted[substituted.size() / 2] ^= 0x5A;
    const Artifact artifact = ArtifactFor(genuine, /*isSigned=*/true);

    for (const bool inProcess : {false, true}) {
        SCOPED_TRACE(inProcess ? "rival in another process" : "rival in another thread");
        QFile::remove(Target());
        QFile::remove(m_dir.path() + "/started.log");
        ServeGenuineThenSubstituted(genuine, substituted);
        const int hitsBefore = m_server.HitCount("/win/Setup.exe");

        Pipe go, written, result;
        const std::string base = m_server.BaseUrl();
        std::thread thread;
        pid_t child = -1;
        if (inProcess) {
            child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                RunRival(base, Folder(), artifact, Target(), go.read, written.write, result.write);
                ::_exit(0);
            }
            ::close(std::exchange(result.write, -1)); // the child's copy ends the answer
        } else {
            thread = std::thread([&, writeEnd = std::exchange(result.write, -1)] {
                RunRival(base, Folder(), artifact, Target(), go.read, written.write, writeEnd);
                ::close(writeEnd);
            });
        }

        Platform::Authenticode::ChainPolicy policy = SignedFixtures::TrustingTheTestRoot();
        std::atomic<bool> hooked{false};
        std::atomic<bool> rivalWroteMeanwhile{false};
        policy.FetchCrl = [fetch = policy.FetchCrl, &hooked, &rivalWroteMeanwhile, &go, &written](const std::string& url) {
            if (!hooked.exchange(true)) {
                Signal(go.write);
                // A rival that is kept out never gets to write: the wait then ends unanswered.
                rivalWroteMeanwhile = ByteArrives(written.read, 1500ms);
            }
            return fetch(url);
        };
        InstallOutcome outcome;
        std::string thrown;
        try {
            outcome = Installer(AuthenticodeVerifier(QStringLiteral("Quenmark"), policy)).Run(Product, artifact, {}, {});
        } catch (const std::exception& e) {
            thrown = e.what();
        }
        if (!hooked)
            Signal(go.write); // the rival must answer in any case
        Signal(go.write);     // the first install has ended
        const std::string rival = ReadResult(result.read);
        if (thread.joinable())
            thread.join();
        if (child > 0) {
            int status = 0;
            ::waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }

        EXPECT_EQ(thrown, "");
        EXPECT_EQ(outcome, InstallOutcome::Succeeded());
        EXPECT_EQ(Started(), QStringList{StartedLine(genuine)});
        EXPECT_FALSE(rivalWroteMeanwhile);
        EXPECT_EQ(rival, Mismatch.toStdString());
        EXPECT_EQ(m_server.HitCount("/win/Setup.exe"), hitsBefore + 2);
        EXPECT_EQ(ReadFile(Target()).toStdString(), genuine);
        EXPECT_FALSE(QFile::exists(Target() + ".part"));
    }
}

// Two installs a few milliseconds apart: the second waits for the first, then finds its verified
// file and starts that; the site is asked once.
TEST_F(IsolationTest, TwoInstallsAFewMillisecondsApartBothStartTheVerifiedFile)
{
    const std::string genuine(400'000, 'g');
    const std::string substituted(400'000, 's');
    ServeGenuineThenSubstituted(genuine, substituted, 20'000, 10ms);
    const Artifact artifact = ArtifactFor(genuine);
    const ProductInstaller installer = Installer();

    std::atomic<bool> secondStarted{false};
    QFuture<InstallOutcome> second;
    std::mutex secondMutex;
    ProgressRecorder firstReports, secondReports;
    const QFuture<InstallOutcome> first = installer.RunAsync(
        Product, artifact,
        [&](const InstallProgress& report) {
            firstReports.Sink()(report);
            if (report.PercentComplete && *report.PercentComplete > 0 && !secondStarted.exchange(true)) {
                std::lock_guard lock(secondMutex);
                second = installer.RunAsync(Product, artifact, secondReports.Sink(), {});
            }
        },
        {});
    ASSERT_TRUE(Finishes(first));
    EXPECT_EQ(first.result(), InstallOutcome::Succeeded());
    std::lock_guard lock(secondMutex);
    ASSERT_TRUE(secondStarted);
    ASSERT_TRUE(Finishes(second));
    EXPECT_EQ(second.result(), InstallOutcome::Succeeded());
    EXPECT_EQ(secondReports.Milestones(),
              (std::vector<QString>{"Already downloaded and verified.", "Starting the installer\u2026",
                                    "Installer is running \u2014 follow its prompts."}));
    EXPECT_EQ(Started(), (QStringList{StartedLine(genuine), StartedLine(genuine)}));
    EXPECT_EQ(m_server.HitCount("/win/Setup.exe"), 1);
    // The lock file stays, hidden: the folder lists the installer alone.
    EXPECT_EQ(QDir(ProductFolder()).entryList(QDir::Files), QStringList{"Setup.exe"});
    EXPECT_TRUE(QFileInfo::exists(ProductFolder() + "/.Setup.exe.lock"));
}

TEST_F(IsolationTest, AnInstallWaitingForAnotherCanBeCancelled)
{
    const std::string body(1000, 'b');
    ServeGenuineThenSubstituted(body, body);
    std::optional<DownloadLock> held;
    held.emplace(Target(), std::stop_token());
    std::stop_source stop;
    QFuture<InstallOutcome> waiting = Installer().RunAsync(Product, ArtifactFor(body), {}, stop.get_token());
    std::this_thread::sleep_for(100ms); // not a measurement: gives the install time to reach the lock
    EXPECT_FALSE(waiting.isFinished());
    stop.request_stop();
    ASSERT_TRUE(Finishes(waiting));
    EXPECT_THROW(waiting.waitForFinished(), OperationCanceled);
    EXPECT_EQ(m_server.HitCount("/win/Setup.exe"), 0);
    held.reset();
    EXPECT_EQ(Installer().Run(Product, ArtifactFor(body), {}, {}), InstallOutcome::Succeeded());
}

// Whatever stands at the ".part" or the final name is never written through, read through or
// started: a symbolic link (to a file outside the folder, or to nothing), a FIFO, a folder.
TEST_F(IsolationTest, SpecialFilesAtThePartAndFinalNamesAreNeverFollowedOrStarted)
{
    enum class Kind { LinkOutside, DanglingLink, Fifo, Folder };
    const struct {
        const char* name;
        const char* suffix; // ".part", or "" for the final name
        Kind kind;
        bool succeeds;
    } cases[] = {
        {".part: link to a file outside", ".part", Kind::LinkOutside, true},
        {".part: dangling link", ".part", Kind::DanglingLink, true},
        {".part: FIFO", ".part", Kind::Fifo, true},
        {".part: folder", ".part", Kind::Folder, false},
        {"final: link to a verified file outside", "", Kind::LinkOutside, true},
        {"final: dangling link", "", Kind::DanglingLink, true},
        {"final: FIFO", "", Kind::Fifo, true},
        {"final: folder", "", Kind::Folder, false},
    };
    const std::string body(300'000, 'q');
    ServeGenuineThenSubstituted(body, body);
    const Artifact artifact = ArtifactFor(body);
    // A FIFO opened for writing would wait for a reader for ever: the alarm ends the test instead.
    ::alarm(120);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(Folder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(ProductFolder()));
        QFile::remove(m_dir.path() + "/started.log");
        // Outside the folder: a file that must stay as it is (for the final name even a verified
        // copy: it is still not the downloads folder's file), and the place a dangling link names.
        const QString outside = m_dir.path() + "/outside.exe";
        const QString nowhere = m_dir.path() + "/nowhere.exe";
        QFile::remove(outside);
        QFile::remove(nowhere);
        const QByteArray outsideBytes = *c.suffix ? QByteArray("precious") : QByteArray::fromStdString(body);
        WriteFile(outside, outsideBytes);
        const QString special = Target() + QString::fromLatin1(c.suffix);
        const QByteArray specialName = special.toLocal8Bit();
        switch (c.kind) {
        case Kind::LinkOutside:
            ASSERT_EQ(::symlink(outside.toLocal8Bit().constData(), specialName.constData()), 0);
            break;
        case Kind::DanglingLink:
            ASSERT_EQ(::symlink(nowhere.toLocal8Bit().constData(), specialName.constData()), 0);
            break;
        case Kind::Fifo:
            ASSERT_EQ(::mkfifo(specialName.constData(), 0600), 0);
            break;
        case Kind::Folder:
            ASSERT_TRUE(QDir().mkpath(special));
            break;
        }
        const int hitsBefore = m_server.HitCount("/win/Setup.exe");

        InstallOutcome outcome;
        try {
            outcome = Installer().Run(Product, artifact, {}, {});
        } catch (const std::exception& e) {
            ADD_FAILURE() << "threw: " << e.what();
        }

        EXPECT_EQ(ReadFile(outside), outsideBytes);
        EXPECT_FALSE(QFileInfo::exists(nowhere));
        if (c.succeeds) {
            EXPECT_EQ(outcome, InstallOutcome::Succeeded());
            EXPECT_EQ(m_server.HitCount("/win/Setup.exe"), hitsBefore + 1);
            EXPECT_TRUE(IsRegularFile(Target()));
            EXPECT_EQ(ReadFile(Target()).toStdString(), body);
            EXPECT_EQ(Started(), QStringList{StartedLine(body)});
            EXPECT_FALSE(QFileInfo::exists(Target() + ".part"));
        } else {
            EXPECT_EQ(outcome, InstallOutcome::Failed(DiskFailure));
            EXPECT_TRUE(QFileInfo(special).isDir());
            EXPECT_EQ(Started(), QStringList());
            if (!*c.suffix) {
                EXPECT_EQ(m_server.HitCount("/win/Setup.exe"), hitsBefore); // nothing fetched in vain
            }
        }
    }
    ::alarm(0);
}

// Another descriptor cuts the ".part" file in half while it is verified: before any check (from
// the "Verifying…" report) and after the digests (from inside the signature's chain check). The
// install fails with the size message and starts nothing; the cut file never takes the final name.
TEST_F(IsolationTest, AFileCutWhileItIsVerifiedFailsAndIsNeverStarted)
{
    QUENMARK_REQUIRE_SIGNED_FIXTURES();
    const std::string genuine = ReadFile(SignedFixtures::Path(QStringLiteral("signed-cn.exe"))).toStdString();
    const Artifact artifact = ArtifactFor(genuine, /*isSigned=*/true);
    ServeGenuineThenSubstituted(genuine, genuine);
    const QString half = QStringLiteral("Downloaded file is %1 bytes; 127.0.0.1 says %2. Try again.")
                             .arg(ProductInstaller::GroupDigits(qint64(genuine.size() / 2)),
                                  ProductInstaller::GroupDigits(qint64(genuine.size())));
    const auto cut = [&] {
        const int fd = ::open((Target() + ".part").toLocal8Bit().constData(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::ftruncate(fd, off_t(genuine.size() / 2)), 0);
        ::close(fd);
    };

    for (const bool inChainCheck : {false, true}) {
        SCOPED_TRACE(inChainCheck ? "cut after the digests" : "cut before the checks");
        QFile::remove(Target());
        QFile::remove(m_dir.path() + "/started.log");
        Platform::Authenticode::ChainPolicy policy = SignedFixtures::TrustingTheTestRoot();
        std::atomic<bool> done{false};
        policy.FetchCrl = [fetch = policy.FetchCrl, &done, &cut, inChainCheck](const std::string& url) {
            if (inChainCheck && !done.exchange(true))
                cut();
            return fetch(url);
        };
        const InstallOutcome outcome = Installer(AuthenticodeVerifier(QStringLiteral("Quenmark"), policy))
                                           .Run(Product, artifact,
                                                [&](const InstallProgress& report) {
                                                    if (!inChainCheck && report.Stage == InstallStage::Verifying)
                                                        cut();
                                                },
                                                {});
        EXPECT_EQ(outcome, InstallOutcome::Failed(half));
        EXPECT_EQ(Started(), QStringList());
        EXPECT_FALSE(QFileInfo::exists(Target()));
        EXPECT_FALSE(QFileInfo::exists(Target() + ".part"));
    }
}

} // namespace
