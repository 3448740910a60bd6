// Going on from an interrupted download: a ".part" file cut by a lost connection or a cancellation
// resumes with a range request guarded by If-Range; a server that ignores ranges, a file changed on
// the server, a resumed file that fails verification, and whatever replaces the ".part" between
// attempts (a link, a FIFO, a hard link, an overlong file) all start again from the first byte.

#include "Services/Installing/PartRecord.h"
#include "Services/Installing/ProductInstaller.h"
#include "Services/Installing/Sha256.h"

#include "Services/Common/OperationCanceled.h"
#include "Support/LoopbackServer.h"
#include "Support/ProgressRecorder.h"
#include "Support/QtPrinters.h"
#include "Support/TestFiles.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using namespace Quenmark;
using namespace Quenmark::Testing;
using namespace std::chrono_literals;

namespace {

const QString NoConnection = QStringLiteral("Couldn't download \u2014 no connection to 127.0.0.1.");
const QString Mismatch = QStringLiteral("The download doesn't match what 127.0.0.1 published (sha256 mismatch). Try again.");
const std::string Path = "/files/Setup.bin";

std::string Body(std::size_t size, int seed = 0)
{
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        body[i] = char('a' + (i * 7 + i / 251 + std::size_t(seed)) % 26);
    return body;
}

Artifact ArtifactFor(const std::string& body)
{
    Artifact artifact;
    artifact.File = QStringLiteral("files/Setup.bin");
    artifact.Bytes = qint64(body.size());
    artifact.Sha256 = QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::fromStdString(body), QCryptographicHash::Sha256).toHex());
    return artifact;
}

CannedResponse Reply(const std::string& body, const std::string& etag, bool ranges = true, std::size_t lostAfter = 0)
{
    CannedResponse canned;
    canned.ContentType = "application/octet-stream";
    canned.Body = body;
    canned.PieceSize = 1000;
    canned.LostAfter = lostAfter;
    canned.Ranges = ranges;
    if (!etag.empty())
        canned.Headers = {{"ETag", etag}};
    return canned;
}

std::string HeaderOf(const RecordedRequest& request, const std::string& name)
{
    const auto found = request.Headers.find(name);
    return found == request.Headers.end() ? std::string("<none>") : found->second;
}

class ResumeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(Folder())); }

    QString Folder() const { return m_dir.path() + QStringLiteral("/Downloads"); }
    QString Target() const { return Folder() + QStringLiteral("/Setup.bin"); }
    QString Part() const { return Target() + QStringLiteral(".part"); }
    QString Record() const { return Part() + QStringLiteral(".meta"); }
    ProductInstaller Installer() const { return ProductInstaller(QString::fromStdString(m_server.BaseUrl()), Folder()); }

    // The first attempt, cut off after `lostAfter` bytes of `body`: a ".part" and its record stay.
    qint64 CutAfter(const std::string& body, const Artifact& artifact, std::size_t lostAfter,
                    const std::string& etag = "\"v1\"")
    {
        m_server.Serve(Path, Reply(body, etag, true, lostAfter));
        const auto outcome = Installer().DownloadAndVerify(artifact, Target(), {}, {});
        EXPECT_EQ(outcome, InstallOutcome::Failed(NoConnection));
        EXPECT_TRUE(QFileInfo::exists(Record()));
        return QFileInfo(Part()).size();
    }

    QTemporaryDir m_dir;
    LoopbackServer m_server;
};

// Cut by a lost connection at several places, or by the caller's cancellation: the next attempt
// asks for the rest only, appends the 206 answer, and the whole file passes the digest check.
TEST_F(ResumeTest, ACutDownloadGoesOnFromWhereItEnded)
{
    const std::string body = Body(500'000);
    const Artifact artifact = ArtifactFor(body);
    const std::size_t cuts[] = {1000, 250'000, 499'000, 0 /* cancelled at the third chunk */};
    for (const std::size_t cut : cuts) {
        SCOPED_TRACE(cut);
        QDir(Folder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(Folder()));
        qint64 kept = 0;
        if (cut > 0) {
            kept = CutAfter(body, artifact, cut);
        } else {
            m_server.Serve(Path, Reply(body, "\"v1\""));
            std::stop_source stop;
            int chunks = 0;
            EXPECT_THROW(Installer().DownloadAndVerify(artifact, Target(),
                                                       [&](const InstallProgress& report) {
                                                           if (report.PercentComplete && *report.PercentComplete > 0 &&
                                                               ++chunks == 3)
                                                               stop.request_stop();
                                                       },
                                                       stop.get_token()),
                         OperationCanceled);
            kept = QFileInfo(Part()).size();
        }
        ASSERT_GT(kept, 0);
        ASSERT_LT(kept, qint64(body.size()));
        EXPECT_EQ(ReadFile(Part()).toStdString(), body.substr(0, std::size_t(kept)));

        m_server.Serve(Path, Reply(body, "\"v1\""));
        const std::size_t requestsBefore = m_server.Requests().size();
        ProgressRecorder reports;
        const auto outcome = Installer().DownloadAndVerify(artifact, Target(), reports.Sink(), {});
        ASSERT_FALSE(outcome) << outcome->Error->toStdString();
        EXPECT_EQ(ReadFile(Target()).toStdString(), body);
        EXPECT_FALSE(QFileInfo::exists(Part()));
        EXPECT_FALSE(QFileInfo::exists(Record()));

        const std::vector<RecordedRequest> requests = m_server.Requests();
        ASSERT_EQ(requests.size(), requestsBefore + 1);
        EXPECT_EQ(HeaderOf(requests.back(), "Range"), "bytes=" + std::to_string(kept) + "-");
        EXPECT_EQ(HeaderOf(requests.back(), "If-Range"), "\"v1\"");
        // The count goes on from the bytes kept.
        const std::vector<InstallProgress> all = reports.All();
        ASSERT_GE(all.size(), 3u);
        ASSERT_TRUE(all[1].PercentComplete);
        EXPECT_GT(*all[1].PercentComplete, double(kept) * 100.0 / double(body.size()));
        EXPECT_TRUE(all[1].Message.endsWith(" / 500 KB")) << all[1].Message.toStdString();
    }
}

// The server no longer keeps ranges (200), or the file changed there (If-Range differs: 200): the
// answer is the whole file, written from the first byte, never appended.
TEST_F(ResumeTest, AWholeAnswerStartsTheFileAgain)
{
    const std::string body = Body(300'000);
    const std::string earlier = Body(300'000, 5); // what the site served before it changed
    const Artifact artifact = ArtifactFor(body);
    const struct {
        const char* name;
        std::string firstBody;
        CannedResponse second;
        const char* secondStatusWhy;
    } cases[] = {
        {"ranges ignored", body, Reply(body, "\"v1\"", /*ranges=*/false), "200 to a range request"},
        {"file changed", earlier, Reply(body, "\"v2\""), "If-Range mismatch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(Folder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(Folder()));
        const qint64 kept = CutAfter(c.firstBody, artifact, 100'000);
        ASSERT_GT(kept, 0);

        m_server.Serve(Path, c.second);
        const std::size_t requestsBefore = m_server.Requests().size();
        const auto outcome = Installer().DownloadAndVerify(artifact, Target(), {}, {});
        ASSERT_FALSE(outcome) << outcome->Error->toStdString();
        EXPECT_EQ(ReadFile(Target()).toStdString(), body);
        const std::vector<RecordedRequest> requests = m_server.Requests();
        ASSERT_EQ(requests.size(), requestsBefore + 1) << c.secondStatusWhy;
        EXPECT_EQ(HeaderOf(requests.back(), "Range"), "bytes=" + std::to_string(kept) + "-");
        EXPECT_FALSE(QFileInfo::exists(Part()));
        EXPECT_FALSE(QFileInfo::exists(Record()));
    }
}

// The kept bytes were not the file's (the site changed them without a new ETag): the resumed file
// fails the digest, is deleted and fetched once more from the first byte. When that fails too, the
// failure is told, and nothing is left behind.
TEST_F(ResumeTest, AResumedFileThatFailsIsFetchedOnceMoreFromTheStart)
{
    const std::string body = Body(300'000);
    const std::string wrong = Body(300'000, 9);
    const Artifact artifact = ArtifactFor(body);
    const struct {
        const char* name;
        std::string servedAfterTheCut;
        std::optional<QString> outcome;
    } cases[] = {
        {"right the second time", body, std::nullopt},
        {"wrong every time", wrong, Mismatch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(Folder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(Folder()));
        CutAfter(wrong, artifact, 120'000);
        m_server.Serve(Path, Reply(c.servedAfterTheCut, "\"v1\""));
        const std::size_t requestsBefore = m_server.Requests().size();

        const auto outcome = Installer().DownloadAndVerify(artifact, Target(), {}, {});
        if (c.outcome) {
            ASSERT_TRUE(outcome);
            EXPECT_EQ(outcome->Error, *c.outcome);
            EXPECT_FALSE(QFileInfo::exists(Target()));
        } else {
            ASSERT_FALSE(outcome) << outcome->Error->toStdString();
            EXPECT_EQ(ReadFile(Target()).toStdString(), body);
        }
        const std::vector<RecordedRequest> requests = m_server.Requests();
        ASSERT_EQ(requests.size(), requestsBefore + 2); // the resumed request, then one whole one
        EXPECT_NE(HeaderOf(requests[requestsBefore], "Range"), "<none>");
        EXPECT_EQ(HeaderOf(requests[requestsBefore + 1], "Range"), "<none>");
        EXPECT_FALSE(QFileInfo::exists(Part()));
        EXPECT_FALSE(QFileInfo::exists(Record()));
    }
}

// Between the attempts something else takes the ".part" name: a link to a file elsewhere, a link to
// nothing, a FIFO, a hard link to a file elsewhere, or a file longer than the whole. None is
// written through or read; the download starts from the first byte without a range.
TEST_F(ResumeTest, WhatReplacesThePartFileIsNeverFollowed)
{
    enum class Kind { Link, DanglingLink, Fifo, HardLink, Overlong };
    const struct {
        const char* name;
        Kind kind;
    } cases[] = {
        {"link to a file outside", Kind::Link}, {"dangling link", Kind::DanglingLink}, {"FIFO", Kind::Fifo},
        {"hard link to a file outside", Kind::HardLink}, {"longer than the whole", Kind::Overlong},
    };
    const std::string body = Body(200'000);
    const Artifact artifact = ArtifactFor(body);
    // A FIFO opened for writing would wait for a reader for ever: the alarm ends the test instead.
    ::alarm(120);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(Folder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(Folder()));
        ASSERT_GT(CutAfter(body, artifact, 50'000), 0);
        const QString outside = m_dir.path() + "/outside.bin";
        const QString nowhere = m_dir.path() + "/nowhere.bin";
        QFile::remove(outside);
        QFile::remove(nowhere);
        const QByteArray precious = QByteArray::fromStdString(body.substr(0, 10'000)); // a plausible prefix
        WriteFile(outside, precious);
        const QByteArray part = Part().toLocal8Bit();
        ASSERT_TRUE(QFile::remove(Part()));
        switch (c.kind) {
        case Kind::Link:
            ASSERT_EQ(::symlink(outside.toLocal8Bit().constData(), part.constData()), 0);
            break;
        case Kind::DanglingLink:
            ASSERT_EQ(::symlink(nowhere.toLocal8Bit().constData(), part.constData()), 0);
            break;
        case Kind::Fifo:
            ASSERT_EQ(::mkfifo(part.constData(), 0600), 0);
            break;
        case Kind::HardLink:
            ASSERT_EQ(::link(outside.toLocal8Bit().constData(), part.constData()), 0);
            break;
        case Kind::Overlong:
            WriteFile(Part(), QByteArray::fromStdString(body) + "and more");
            break;
        }
        m_server.Serve(Path, Reply(body, "\"v1\""));
        const std::size_t requestsBefore = m_server.Requests().size();

        const auto outcome = Installer().DownloadAndVerify(artifact, Target(), {}, {});
        ASSERT_FALSE(outcome) << outcome->Error->toStdString();
        EXPECT_EQ(ReadFile(Target()).toStdString(), body);
        EXPECT_EQ(ReadFile(outside), precious);
        EXPECT_FALSE(QFileInfo::exists(nowhere));
        const std::vector<RecordedRequest> requests = m_server.Requests();
        ASSERT_EQ(requests.size(), requestsBefore + 1);
        EXPECT_EQ(HeaderOf(requests.back(), "Range"), "<none>");
        EXPECT_FALSE(QFileInfo::exists(Part()));
        EXPECT_FALSE(QFileInfo::exists(Record()));
    }
    ::alarm(0);
}

// A ".part" that is already whole (the program ended between the last byte and the move) is
// verified without a request; a record for another artifact, or none, means a fresh download.
TEST_F(ResumeTest, AWholePartNeedsNoRequestAndAForeignRecordNoRange)
{
    const std::string body = Body(100'000);
    const Artifact artifact = ArtifactFor(body);
    m_server.Serve(Path, Reply(body, "\"v1\""));
    const QString url = QString::fromStdString(m_server.Url(Path));

    WriteFile(Part(), QByteArray::fromStdString(body));
    ASSERT_TRUE((PartRecord{url, artifact.Sha256, artifact.Bytes, "\"v1\""}.Write(Record())));
    EXPECT_FALSE(Installer().DownloadAndVerify(artifact, Target(), {}, {}));
    EXPECT_EQ(ReadFile(Target()).toStdString(), body);
    EXPECT_TRUE(m_server.Requests().empty());
    EXPECT_FALSE(QFileInfo::exists(Record()));

    const struct {
        const char* name;
        std::optional<PartRecord> record;
    } foreign[] = {
        {"no record", std::nullopt},
        {"another address", PartRecord{url + "x", artifact.Sha256, artifact.Bytes, "\"v1\""}},
        {"another digest", PartRecord{url, QString(64, u'0'), artifact.Bytes, "\"v1\""}},
        {"another size", PartRecord{url, artifact.Sha256, artifact.Bytes + 1, "\"v1\""}},
    };
    for (const auto& c : foreign) {
        SCOPED_TRACE(c.name);
        QFile::remove(Target());
        WriteFile(Part(), QByteArray::fromStdString(body.substr(0, 5000)));
        if (c.record) {
            ASSERT_TRUE(c.record->Write(Record()));
        }
        const std::size_t requestsBefore = m_server.Requests().size();
        EXPECT_FALSE(Installer().DownloadAndVerify(artifact, Target(), {}, {}));
        EXPECT_EQ(ReadFile(Target()).toStdString(), body);
        ASSERT_EQ(m_server.Requests().size(), requestsBefore + 1);
        EXPECT_EQ(HeaderOf(m_server.Requests().back(), "Range"), "<none>");
    }
}

// Only a partial answer that starts where we asked is appended; any other fails as an exchange
// failure would, and the next attempt starts afresh.
TEST_F(ResumeTest, APartialAnswerFromElsewhereFails)
{
    const std::string body = Body(100'000);
    const Artifact artifact = ArtifactFor(body);
    ASSERT_GT(CutAfter(body, artifact, 40'000), 0);
    m_server.Handle(Path, [&](const RecordedRequest&) {
        CannedResponse wrong = Reply(body.substr(10), "\"v1\"", false);
        wrong.Status = 206;
        wrong.Headers.emplace_back("Content-Range", "bytes 10-99999/100000");
        return wrong;
    });
    EXPECT_EQ(Installer().DownloadAndVerify(artifact, Target(), {}, {}), InstallOutcome::Failed(NoConnection));
    EXPECT_FALSE(QFileInfo::exists(Part()));
    EXPECT_FALSE(QFileInfo::exists(Record()));
    EXPECT_FALSE(QFileInfo::exists(Target()));
}

TEST(PartRecordFile, KeepsItsFieldsAndRefusesAnythingElse)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/Setup.bin.part.meta";
    const PartRecord record{"http://127.0.0.1:1/files/Setup.bin", QString(64, u'a'), 123456789012, "\"abc\""};
    ASSERT_TRUE(record.Write(path));
    EXPECT_EQ(PartRecord::Read(path), record);

    const char* unreadable[] = {
        "", "quenmark-part 1\n", "garbage\nurl a\nsha256 b\nbytes 1\nvalidator v\n",
        "quenmark-part 1\nurl a\nsha256 b\nbytes x\nvalidator v\n",
        "quenmark-part 1\nurl a\nsha256 b\nbytes -1\nvalidator v\n",
        "quenmark-part 1\nurl a\nsha256 b\nbytes 1\nvalidator v", // cut short
    };
    for (const char* text : unreadable) {
        WriteFile(path, text);
        EXPECT_FALSE(PartRecord::Read(path)) << text;
    }
    EXPECT_FALSE((PartRecord{"a\nb", "s", 1, "v"}.Write(path)));
    EXPECT_EQ(PartRecord::ValidatorOf("\"strong\"", "Thu, 17 Dec 2026 10:00:00 GMT"), "\"strong\"");
    EXPECT_EQ(PartRecord::ValidatorOf("W/\"weak\"", "Thu, 17 Dec 2026 10:00:00 GMT"), "Thu, 17 Dec 2026 10:00:00 GMT");
    EXPECT_EQ(PartRecord::ValidatorOf("W/\"weak\"", ""), "");
}

} // namespace

namespace {

// The kept bytes' digest, taken while more are appended through another descriptor, goes on to
// the whole file's digest; a prefix the file no longer has, or one stopped on the way, is not used.
TEST(Sha256Prefix, GoesOnToTheWholeDigestAndIsDroppedWhenIncomplete)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/file.part";
    const std::string body = Body(3'000'000);
    WriteFile(path, QByteArray::fromStdString(body.substr(0, 1'000'001)));
    Platform::OpenedFile kept = Platform::OpenForAppending(path.toStdU16String());
    ASSERT_EQ(kept.Status, Platform::OpenStatus::Opened);

    Sha256::Prefix prefix;
    std::thread hashing([&] { EXPECT_TRUE(prefix.Hash(kept.File, 1'000'001, {})); });
    // Appends by the same descriptor land at the end whatever the reads do meanwhile.
    for (std::size_t at = 1'000'001; at < body.size(); at += 100'000) {
        const std::string piece = body.substr(at, 100'000);
        ASSERT_TRUE(kept.File.WriteAll({reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()}));
    }
    hashing.join();
    const QString whole = ArtifactFor(body).Sha256;
    EXPECT_EQ(Sha256::OfFile(kept.File, prefix), whole);
    EXPECT_EQ(Sha256::OfFile(kept.File), whole);

    Sha256::Prefix tooLong;
    EXPECT_FALSE(tooLong.Hash(kept.File, body.size() + 1, {}));
    EXPECT_EQ(Sha256::OfFile(kept.File, tooLong), whole);
    std::stop_source stopped;
    stopped.request_stop();
    Sha256::Prefix given;
    EXPECT_FALSE(given.Hash(kept.File, 1000, stopped.get_token()));
    EXPECT_EQ(Sha256::OfFile(kept.File, given), whole);
}

} // namespace
