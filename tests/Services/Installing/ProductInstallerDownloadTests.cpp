// Downloading and verifying against loopback servers: the report sequence, totals with and without
// Content-Length, failed exchanges, cancellation and the ".part" file, the size and digest checks,
// the stale final file, unwritable places and unsafe final names.

#include "Services/Installing/ProductInstaller.h"

#include "Services/Common/OperationCanceled.h"
#include "Support/LoopbackServer.h"
#include "Support/ProgressRecorder.h"
#include "Support/QtPrinters.h"
#include "Support/RawSocketServer.h"
#include "Support/TestSandbox.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <limits>
#include <mutex>

using namespace Quenmark;
using namespace Quenmark::Testing;
using namespace std::chrono_literals;

namespace {

// A progress text without the speed and time left, which appear only on a transfer slow enough
// to measure (a loaded sanitizer run may be).
QString BytesPart(const QString& message)
{
    // The part before the first " · " separator, or the whole message when it has none, so the
    // same comparison holds whether or not the speed and time left were added.
    return message.section(QStringLiteral(" \u00B7 "), 0, 0);
}

// Lowercase letters only; the i / 251 term shifts the 26-letter cycle every 251 bytes, so a
// repeated or dropped stretch of a piece changes the file instead of lining up with the same
// letters again (i = 0, 1, 2 give 'a', 'h', 'o').
std::string Body(std::size_t size)
{
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        body[i] = char('a' + (i * 7 + i / 251) % 26);
    return body;
}

// Lowercase hex of the SHA-256, the form the catalog's Sha256 field is given in here.
QString DigestOf(const std::string& body)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::fromStdString(body), QCryptographicHash::Sha256).toHex());
}

// Size and digest match the body exactly, so each test can spoil one field and reach a single
// check; the default File is the path Serve answers, without its leading slash.
Artifact ArtifactFor(const std::string& body, const QString& file = QStringLiteral("files/Setup.bin"))
{
    Artifact artifact;
    artifact.File = file;
    artifact.Bytes = qint64(body.size());
    artifact.Sha256 = DigestOf(body);
    return artifact;
}

// A file that cannot be opened reads as empty, so tests that must tell "missing" from "empty"
// check QFile::exists as well.
QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed ASSERT here leaves only this helper; the calling test goes on.
void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Each test has its own temporary folder holding "Downloads" and its own loopback server, which
// the installer is pointed at.
class DownloadTest : public ::testing::Test {
protected:
    // The folder must exist before tests plant a ".part" or stale file in it; a failure here stops
    // the test.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(Folder())); }

    QString Folder() const { return m_dir.path() + QStringLiteral("/Downloads"); }
    QString Target(const QString& name = QStringLiteral("Setup.bin")) const { return Folder() + u'/' + name; }
    // The default header timeout is long enough that only the timeout test, which passes 300 ms,
    // can reach it.
    ProductInstaller Installer(std::chrono::milliseconds headerTimeout = 15min) const
    {
        return ProductInstaller(QString::fromStdString(m_server.BaseUrl()), Folder(), headerTimeout);
    }
    // The tests that call this again for the same path rely on the new response taking the place
    // of the old one.
    void Serve(const std::string& body, bool chunked = false, std::size_t pieceSize = 100000)
    {
        CannedResponse canned;
        canned.ContentType = "application/octet-stream";
        canned.Body = body;
        canned.Chunked = chunked;
        canned.PieceSize = pieceSize;
        m_server.Serve("/files/Setup.bin", canned);
    }

    QTemporaryDir m_dir;
    LoopbackServer m_server;
};

TEST_F(DownloadTest, FreshDownloadReportsEveryChunkThenVerifiesAndMovesIntoPlace)
{
    const std::string body = Body(1'234'567);
    Serve(body);
    ProgressRecorder reports;
    // Success is an empty optional; the streamed error is read only when the assertion fails and
    // an outcome exists.
    const auto outcome = Installer().DownloadAndVerify(ArtifactFor(body), Target(), reports.Sink(), {});
    ASSERT_FALSE(outcome) << outcome->Error->toStdString();
    EXPECT_EQ(Read(Target()).toStdString(), body);
    EXPECT_FALSE(QFile::exists(Target() + ".part"));

    const std::vector<InstallProgress> all = reports.All();
    // At least the opening report, one chunk report and "Verifying…".
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all.front(), (InstallProgress{InstallStage::Downloading, 0.0, "Downloading\u2026"}));
    EXPECT_EQ(all.back(), (InstallProgress{InstallStage::Verifying, std::nullopt, "Verifying\u2026"}));
    // One report per chunk, each chunk at most one buffer, counts rising to the whole.
    const std::size_t chunks = all.size() - 2;
    // Each chunk carries at most CopyBufferBytes, so the body's size divided by the buffer size is
    // the fewest chunk reports there can be.
    EXPECT_GE(chunks, body.size() / std::size_t(ProductInstaller::CopyBufferBytes));
    double last = 0;
    // Only the middle reports: the first and last are the fixed opening and verifying ones.
    for (std::size_t i = 1; i + 1 < all.size(); ++i) {
        EXPECT_EQ(all[i].Stage, InstallStage::Downloading);
        ASSERT_TRUE(all[i].PercentComplete);
        EXPECT_GT(*all[i].PercentComplete, last);
        last = *all[i].PercentComplete;
        EXPECT_TRUE(all[i].Message.startsWith("Downloading\u2026 ")) << all[i].Message.toStdString();
        // FormatBytes gives 1,234,567 bytes as "1.2 MB" (decimal units, as in the table test
        // below).
        EXPECT_TRUE(BytesPart(all[i].Message).endsWith(" / 1.2 MB")) << all[i].Message.toStdString();
    }
    // Exactly 100, because the bytes received equal the Content-Length total.
    EXPECT_EQ(last, 100.0);
    EXPECT_EQ(BytesPart(all[all.size() - 2].Message), "Downloading\u2026 1.2 MB / 1.2 MB");
    // The bytes on disk are the bytes sent: no content coding is asked for.
    EXPECT_EQ(m_server.Requests().back().Headers.count("Accept-Encoding"), 0u);
}

// A chunked reply has no Content-Length, so the catalog's Bytes becomes the denominator of every
// percentage.
TEST_F(DownloadTest, WithoutContentLengthTheCatalogSizeIsTheTotal)
{
    const std::string body = Body(300'000);
    Serve(body, /*chunked=*/true, 50'000);
    Artifact artifact = ArtifactFor(body);
    artifact.Bytes = 200'000; // the catalog is wrong: percentages pass 100, the size check refuses
    ProgressRecorder reports;
    const auto outcome = Installer().DownloadAndVerify(artifact, Target(), reports.Sink(), {});
    ASSERT_TRUE(outcome);
    // The size check names the host of the base URL and groups both counts with GroupDigits.
    EXPECT_EQ(outcome->Error, "Downloaded file is 300,000 bytes; 127.0.0.1 says 200,000. Try again.");
    const std::vector<InstallProgress> all = reports.All();
    ASSERT_GE(all.size(), 3u);
    // 300,000 received over a catalog total of 200,000 is 150%; all 300,000 bytes arrive, so the
    // overrun margin past 200,000 is at least 100,000.
    EXPECT_EQ(*all[all.size() - 2].PercentComplete, 150.0);
    EXPECT_EQ(BytesPart(all[all.size() - 2].Message), "Downloading\u2026 300 KB / 200 KB");
    // A refused size check removes the ".part" file and puts nothing in place.
    EXPECT_FALSE(QFile::exists(Target() + ".part"));
    EXPECT_FALSE(QFile::exists(Target()));

    // A total of 0 (no length, no size): only the first report before "Verifying…".
    Serve(std::string(), /*chunked=*/true);
    // Bytes 0 and the digest of empty content.
    Artifact empty = ArtifactFor(std::string());
    ProgressRecorder none;
    EXPECT_FALSE(Installer().DownloadAndVerify(empty, Target(), none.Sink(), {}));
    EXPECT_EQ(none.Messages(), (std::vector<QString>{"Downloading\u2026", "Verifying\u2026"}));
    // An empty download still passes both checks and is moved into place.
    EXPECT_TRUE(QFile::exists(Target()));
}

TEST_F(DownloadTest, ABodyFarLongerThanTheCatalogSizeIsCutOffAndFailsTheSizeCheck)
{
    const std::string body = Body(4 * 1024 * 1024);
    Serve(body, /*chunked=*/true, 64 * 1024);
    Artifact artifact = ArtifactFor(body);
    artifact.Bytes = 1000;
    // Bytes written, rebuilt from the last percentage against the 1,000-byte total: 250.0% gives
    // 250.0 × 1000 / 100 + 0.5, truncated to 2,500.
    qint64 written = 0;
    const auto outcome = Installer().DownloadAndVerify(
        artifact, Target(),
        [&](const InstallProgress& progress) {
            if (progress.PercentComplete)
                written = qint64(*progress.PercentComplete * 1000 / 100 + 0.5);
        },
        {});
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->Error->startsWith("Downloaded file is ")) << outcome->Error->toStdString();
    EXPECT_TRUE(outcome->Error->endsWith(" bytes; 127.0.0.1 says 1,000. Try again."));
    // The transfer was cut only after passing the catalog size plus the overrun margin, and at
    // most one buffer later.
    EXPECT_GT(written, 1000 + ProductInstaller::OverrunMargin);
    EXPECT_LE(written, 1000 + ProductInstaller::OverrunMargin + ProductInstaller::CopyBufferBytes);
    EXPECT_FALSE(QFile::exists(Target() + ".part"));
}

TEST_F(DownloadTest, ACatalogSizeAtTheTopOfTheRangeDoesNotWrapTheCutOff)
{
    // The cut-off lies a margin past the catalog's size; near the 64-bit limit it must stay there
    // instead of wrapping below the first chunk.
    const std::string body = Body(300'000);
    // Content-Length is sent here, so the cut-off is compared against a catalog size that dwarfs
    // the real body.
    Serve(body, /*chunked=*/false, 20'000);
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    // The last two values are the edge: with most − OverrunMargin the size plus the margin is
    // exactly the limit, and one more would overflow by one.
    for (const qint64 bytes : {most, most - 1, most - ProductInstaller::OverrunMargin + 1,
                               most - ProductInstaller::OverrunMargin}) {
        SCOPED_TRACE(bytes);
        Artifact artifact = ArtifactFor(body);
        artifact.Bytes = bytes;
        // No progress sink and no stop token.
        const auto outcome = Installer().DownloadAndVerify(artifact, Target(), {}, {});
        ASSERT_TRUE(outcome);
        // For the first case the expected text ends "says 9,223,372,036,854,775,807. Try again.".
        EXPECT_EQ(outcome->Error, "Downloaded file is 300,000 bytes; 127.0.0.1 says " +
                                      ProductInstaller::GroupDigits(bytes) + ". Try again.");
        EXPECT_FALSE(QFile::exists(Target() + ".part"));
    }
}

TEST_F(DownloadTest, FailedExchangesLeaveNoPartFile)
{
    const std::string body = Body(5000);
    // Answers with a Content-Length larger than the body it sends.
    RawSocketServer shortBody(BrokenReply::ShortBody); // Content-Length larger than the body
    // The connection is lost in the middle of the body.
    CannedResponse cut;
    cut.ContentType = "application/octet-stream";
    cut.Body = std::string(100000, 'x');
    cut.PieceSize = 10000;
    // Of 100,000 bytes sent in 10,000-byte pieces, the connection is dropped after 20,000.
    cut.LostAfter = 20000;
    m_server.Serve("/files/cut.bin", cut);
    struct Case {
        const char* name;
        std::string base;
        QString file;
        int status;
    };
    // Every case, an HTTP error status included, ends in this one message naming the host.
    const QString noConnection = QStringLiteral("Couldn't download \u2014 no connection to 127.0.0.1.");
    const Case cases[] = {
        {"404", m_server.BaseUrl(), "files/missing.bin", 404},
        {"500", m_server.BaseUrl(), "files/error.bin", 500},
        {"short body", shortBody.BaseUrl(), "files/Setup.bin", 0},
        {"lost mid-body", m_server.BaseUrl(), "files/cut.bin", 0},
        {"refused", "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/", "files/Setup.bin", 0},
    };
    CannedResponse error;
    error.Status = 500;
    error.Body = "broken";
    m_server.Serve("/files/error.bin", error);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A ".part" file left by an earlier attempt must be removed by a failed one too.
        Write(Target() + ".part", "left by an earlier attempt");
        // A new installer for each case, because the base URL differs between servers.
        ProductInstaller installer(QString::fromStdString(c.base), Folder());
        Artifact artifact = ArtifactFor(body, c.file);
        const auto outcome = installer.DownloadAndVerify(artifact, Target(), {}, {});
        ASSERT_TRUE(outcome);
        // The whole outcome is compared, not only its error text.
        EXPECT_EQ(*outcome, InstallOutcome::Failed(noConnection));
        EXPECT_FALSE(QFile::exists(Target() + ".part"));
    }
}

TEST_F(DownloadTest, HeadersThatTakeTooLongAreATimeOut)
{
    CannedResponse late;
    late.Body = "late";
    // Five seconds before the headers, far past the 300 ms header timeout given below.
    late.Delay = 5s;
    m_server.Serve("/files/Setup.bin", late);
    const auto outcome = Installer(300ms).DownloadAndVerify(ArtifactFor("late"), Target(), {}, {});
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->Error, "The download took too long.");
    EXPECT_FALSE(QFile::exists(Target() + ".part"));
}

TEST_F(DownloadTest, CancellingLeavesThePartFileAndTheNextAttemptStartsFromTheFirstByte)
{
    const std::string body = Body(400'000);
    // Replaced at once by the slow response; the same body is served normally again for the second
    // attempt.
    Serve(body, false, 20'000);
    CannedResponse slow;
    slow.ContentType = "application/octet-stream";
    slow.Body = body;
    slow.PieceSize = 20'000;
    // Twenty 20,000-byte pieces 100 ms apart keep the transfer running long enough for the stop to
    // land inside it.
    slow.PieceDelay = 100ms;
    m_server.Serve("/files/Setup.bin", slow);

    std::stop_source stop;
    std::atomic<int> chunks{0};
    // The progress sink runs on the downloading thread: the stop arrives mid-transfer.
    const auto stopAtSecondChunk = [&](const InstallProgress& progress) {
        // The opening 0% report is skipped; the stop is requested on the second chunk report.
        if (progress.PercentComplete && *progress.PercentComplete > 0 && ++chunks == 2)
            stop.request_stop();
    };
    // Cancellation throws instead of returning an outcome.
    EXPECT_THROW(Installer().DownloadAndVerify(ArtifactFor(body), Target(), stopAtSecondChunk, stop.get_token()),
                 OperationCanceled);
    ASSERT_TRUE(QFile::exists(Target() + ".part"));
    const qint64 partial = QFileInfo(Target() + ".part").size();
    EXPECT_GT(partial, 0);
    // Partly written: more than nothing, less than the body.
    EXPECT_LT(partial, qint64(body.size()));
    EXPECT_FALSE(QFile::exists(Target()));

    Serve(body);
    EXPECT_FALSE(Installer().DownloadAndVerify(ArtifactFor(body), Target(), {}, {}));
    // Byte-equal to the body: had the new attempt appended to the partial file, it would be
    // longer.
    EXPECT_EQ(Read(Target()).toStdString(), body);
    EXPECT_FALSE(QFile::exists(Target() + ".part"));
}

TEST_F(DownloadTest, VerificationChecksSizeThenDigestAndLeavesAStaleFileAlone)
{
    const std::string body = Body(1'234'567);
    Serve(body);
    // A stale final file that each failed attempt below must leave as it is.
    Write(Target(), "an older installer");

    // Off by one byte: refused at the size check (the digest is wrong too, but never looked at).
    Artifact shorter = ArtifactFor(body);
    // One byte more than is sent, so the size check refuses: 1,234,567 against 1,234,568.
    shorter.Bytes += 1;
    shorter.Sha256 = QString(64, u'0');
    auto outcome = Installer().DownloadAndVerify(shorter, Target(), {}, {});
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->Error, "Downloaded file is 1,234,567 bytes; 127.0.0.1 says 1,234,568. Try again.");

    Artifact wrongDigest = ArtifactFor(body);
    // Right size, wrong digest: the size check passes and the digest check refuses.
    wrongDigest.Sha256 = DigestOf("something else");
    outcome = Installer().DownloadAndVerify(wrongDigest, Target(), {}, {});
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->Error, "The download doesn't match what 127.0.0.1 published (sha256 mismatch). Try again.");
    Artifact noDigest = ArtifactFor(body);
    // An empty digest gets the same refusal as a wrong one.
    noDigest.Sha256.clear();
    EXPECT_EQ(Installer().DownloadAndVerify(noDigest, Target(), {}, {}), outcome);
    // Three refusals, and the old file is untouched.
    EXPECT_EQ(Read(Target()), "an older installer");
    EXPECT_FALSE(QFile::exists(Target() + ".part"));

    // A digest written in capitals matches; the stale file is replaced only now.
    Artifact capitals = ArtifactFor(body);
    // The digest comparison ignores case.
    capitals.Sha256 = capitals.Sha256.toUpper();
    EXPECT_FALSE(Installer().DownloadAndVerify(capitals, Target(), {}, {}));
    EXPECT_EQ(Read(Target()).toStdString(), body);
}

TEST_F(DownloadTest, SignatureIsCheckedOnlyForSignedExeNamesInAnyCase)
{
    // Bytes that are no executable, so the signature check refuses them whenever it runs.
    const std::string body = Body(2048); // not an executable: a signed ".exe" of it is refused
    const struct {
        const char* name;
        bool isSigned;
        std::optional<QString> error;
    } cases[] = {
        {"Setup.EXE", true, QStringLiteral("The download isn't signed.")},
        {"Setup.exe", true, QStringLiteral("The download isn't signed.")},
        {"Setup.exe", false, std::nullopt},
        {"Setup.msi", true, std::nullopt},
        {"Setup.zip", true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.isSigned ? " signed" : " unsigned"));
        CannedResponse canned;
        canned.Body = body;
        // Each name is served at its own path, so no case reads another's response.
        m_server.Serve(std::string("/files/") + c.name, canned);
        Artifact artifact = ArtifactFor(body, QStringLiteral("files/") + c.name);
        artifact.Signed = c.isSigned;
        // The final name is the case's own, so its extension is what the check sees.
        const auto outcome = Installer().DownloadAndVerify(artifact, Target(c.name), {}, {});
        // Success is mapped to nullopt so it compares with the cases that expect no error.
        EXPECT_EQ(outcome ? outcome->Error : std::nullopt, c.error);
    }
}

TEST_F(DownloadTest, APartFileThatCannotBeWrittenIsADiskFailure)
{
    const std::string body = Body(5000);
    Serve(body);
    // With a folder at the ".part" path the file cannot be opened for writing, and the failure is
    // reported as a disk error.
    ASSERT_TRUE(QDir().mkpath(Target() + ".part")); // a folder where the file should go
    const auto outcome = Installer().DownloadAndVerify(ArtifactFor(body), Target(), {}, {});
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->Error, "Couldn't write the download to disk.");
    EXPECT_FALSE(QFile::exists(Target()));
}

TEST_F(DownloadTest, UnsafeFinalNamesDownloadNothing)
{
    // A downloads folder that cannot be created is not an expected failure.
    Write(m_dir.path() + "/blocked", "a file where the folder should be");
    // The folder would have to be made beneath a plain file, so creating it fails.
    ProductInstaller blocked(QString::fromStdString(m_server.BaseUrl()), m_dir.path() + "/blocked/Downloads");
    // Run throws std::runtime_error here instead of returning an outcome.
    EXPECT_THROW(blocked.Run(QStringLiteral("x"), ArtifactFor("x"), {}, {}), std::runtime_error);

    // Names with no final part, dot names, a drive-relative path, device names with and without an
    // extension, a trailing dot or space, and control characters, with both slash kinds.
    for (const char* file : {"", "files/", "files/..", "files\\.", "C:evil.exe", "files/CON", "files\\nul.txt",
                             "files/Setup.exe.", "files/Setup.exe ", "files/a\tb.exe", "files/a\u0001.exe"}) {
        SCOPED_TRACE(file);
        ProgressRecorder reports;
        const InstallOutcome outcome = Installer().Run(QStringLiteral("x"), ArtifactFor("x", QString::fromUtf8(file)), reports.Sink(), {});
        // Every unsafe name gets the general failure message.
        EXPECT_EQ(outcome, InstallOutcome::Failed("Something went wrong downloading the installer."));
        // Refused before the first report.
        EXPECT_TRUE(reports.All().empty());
    }
    // No name reached the server.
    EXPECT_TRUE(m_server.Requests().empty());
    // Nothing at all was created in the downloads folder.
    EXPECT_EQ(QDir(Folder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

TEST(ProductInstallerText, FormatBytesAndGroupDigits)
{
    // Decimal units; below 1,000,000 whole kilobytes rounded half up (500 gives 1 KB, 1,499 gives
    // 1 KB), then one decimal of MB or GB. The unit is chosen before rounding, so 999,999 shows
    // "1000 KB" and 999,950,000 "1000.0 MB"; −1,500 rounds away from zero to "-2 KB".
    const std::pair<qint64, const char*> bytes[] = {
        {0, "0 KB"},          {499, "0 KB"},           {500, "1 KB"},          {1499, "1 KB"},
        {1500, "2 KB"},       {999'499, "999 KB"},     {999'999, "1000 KB"},   {1'000'000, "1.0 MB"},
        {1'049'999, "1.0 MB"}, {1'050'000, "1.1 MB"},  {123'456'789, "123.5 MB"}, {-1500, "-2 KB"},
        {999'949'999, "999.9 MB"}, {999'950'000, "1000.0 MB"}, {1'000'000'000, "1.0 GB"},
        {1'234'567'890, "1.2 GB"}, {12'350'000'000, "12.4 GB"}, {9'223'372'036'854'775'807, "9223372036.9 GB"},
    };
    for (const auto& [count, text] : bytes)
        EXPECT_EQ(ProductInstaller::FormatBytes(count), QString::fromUtf8(text)) << count;
    const std::pair<qint64, const char*> grouped[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {12'345'678, "12,345,678"}, {-1234, "-1,234"},
        {std::numeric_limits<qint64>::min(), "-9,223,372,036,854,775,808"},
    };
    for (const auto& [count, text] : grouped)
        EXPECT_EQ(ProductInstaller::GroupDigits(count), QString::fromUtf8(text)) << count;
}

TEST(ProductInstallerText, DescribeNamesTheSite)
{
    // Only the host of this base URL appears in the messages; nothing connects to it.
    const ProductInstaller installer(QStringLiteral("https://downloads.example.org/"), QDir::tempPath());
    EXPECT_EQ(installer.Describe(DownloadFailure::Exchange), "Couldn't download \u2014 no connection to downloads.example.org.");
    EXPECT_EQ(installer.Describe(DownloadFailure::Timeout), "The download took too long.");
    EXPECT_EQ(installer.Describe(DownloadFailure::InputOutput), "Couldn't write the download to disk.");
    EXPECT_EQ(installer.Describe(DownloadFailure::Other), "Something went wrong downloading the installer.");
    EXPECT_EQ(ClassifyHttpError(HttpError::NameResolution), DownloadFailure::Exchange);
    EXPECT_EQ(ClassifyHttpError(HttpError::Tls), DownloadFailure::Exchange);
    // An HTTP error status counts as a failed exchange, which is why the 404 and 500 cases above
    // share the connection message.
    EXPECT_EQ(ClassifyHttpError(HttpError::HttpStatus), DownloadFailure::Exchange);
    EXPECT_EQ(ClassifyHttpError(HttpError::Timeout), DownloadFailure::Timeout);
    EXPECT_EQ(ClassifyHttpError(HttpError::Other), DownloadFailure::Other);
}

TEST(ProductInstallerSha256, MatchesKnownDigestsAndHonoursCancellation)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/data";
    Write(path, "abc");
    // The result is lowercase hex, compared with fixed digests for "abc" and for empty content.
    EXPECT_EQ(ProductInstaller::ComputeSha256Async(path, {}).result(),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    Write(path, QByteArray());
    EXPECT_EQ(ProductInstaller::ComputeSha256Async(path, {}).result(),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    std::stop_source stop;
    // A stop requested before the call still ends the computation with OperationCanceled when it
    // is awaited.
    stop.request_stop();
    EXPECT_THROW(ProductInstaller::ComputeSha256Async(path, stop.get_token()).waitForFinished(), OperationCanceled);
    // A missing file fails with some std::exception when awaited.
    EXPECT_THROW(ProductInstaller::ComputeSha256Async(dir.path() + "/missing", {}).waitForFinished(), std::exception);
}

} // namespace
