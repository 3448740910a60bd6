// The signature check on executables made and signed for the test by scripts/make-signed-fixtures.sh
// (a throwaway root, an intermediate, leaf certificates), with that root trusted and the
// certificates' revocation lists served by a loopback server.

#include "Services/Installing/AuthenticodeVerifier.h"
#include "Services/Installing/ProductInstaller.h"

#include "Support/LoopbackServer.h"
#include "Support/QtPrinters.h"
#include "Support/SignedFixtures.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <thread>

#include <unistd.h>

using namespace Quenmark;
using namespace Quenmark::Testing;
using Platform::Authenticode::SignerSubject;

namespace {

// Verdict messages compared whole; BadBecause is followed by the reason the chain check gives.
const QString NotSigned = QStringLiteral("The download isn't signed.");
const QString NotOurs = QStringLiteral("The download is signed, but not by Quenmark.");
const QString Bad = QStringLiteral("The download's signature didn't check out.");
const QString BadBecause = QStringLiteral("The download's signature didn't check out: ");

// An unreadable file gives an empty string, so an empty body is served.
std::string FileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

class AuthenticodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QUENMARK_REQUIRE_SIGNED_FIXTURES();
    }

    static QString Fixture(const QString& name) { return SignedFixtures::Path(name); }
    static AuthenticodeVerifier Verifier()
    {
        return AuthenticodeVerifier(QStringLiteral("Quenmark"), SignedFixtures::TrustingTheTestRoot());
    }
};

TEST_F(AuthenticodeTest, EachFixtureGetsItsVerdict)
{
    // An empty message means the file must pass; each row checks that Success is exactly the
    // absence of a message.
    const struct {
        const char* file;
        std::optional<QString> message; // nothing: passes
    } cases[] = {
        {"signed-cn.exe", std::nullopt},
        {"signed-o.exe", std::nullopt},
        {"other-publisher.exe", NotOurs},
        {"look-alike.exe", NotOurs},
        {"expired.exe", BadBecause + QStringLiteral("certificate has expired")},
        {"revoked.exe", BadBecause + QStringLiteral("certificate revoked")},
        {"unsigned.exe", NotSigned},
        {"tampered.exe", Bad},
        {"text.exe", NotSigned},
        {"does-not-exist.exe", NotSigned},
    };
    const AuthenticodeVerifier verifier = Verifier();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const VerificationResult result = verifier.Verify(Fixture(QString::fromUtf8(c.file)));
        EXPECT_EQ(result.Message, c.message);
        EXPECT_EQ(result.Success, !c.message);
    }
}

TEST_F(AuthenticodeTest, APe32ImageIsReadToo)
{
    // The PE32 fixture exists only when its cross compiler was there, so the test is skipped, not
    // failed, without it.
    if (!QFile::exists(Fixture(QStringLiteral("signed-pe32.exe"))))
        GTEST_SKIP() << "i686-w64-mingw32-g++ is not installed, so there is no PE32 fixture";
    EXPECT_EQ(Verifier().Verify(Fixture(QStringLiteral("signed-pe32.exe"))), VerificationResult::Passed());
}

TEST_F(AuthenticodeTest, ASignerOfAnotherPublisherBuildsNoChain)
{
    // The count is taken first because the server is shared, and other tests may already have
    // fetched the list.
    const int before = SignedFixtures::Server().HitCount("/crl/intermediate.crl");
    EXPECT_EQ(Verifier().Verify(Fixture(QStringLiteral("look-alike.exe"))).Message, NotOurs);
    // The look-alike is turned away on its signer name with no fetch of the intermediate's list.
    EXPECT_EQ(SignedFixtures::Server().HitCount("/crl/intermediate.crl"), before);
    // A passing file fetched the lists of the leaf and of the intermediate.
    EXPECT_TRUE(Verifier().Verify(Fixture(QStringLiteral("signed-cn.exe"))).Success);
    // One more fetch after a passing file shows the counter does move, so the unchanged count
    // above means something.
    EXPECT_EQ(SignedFixtures::Server().HitCount("/crl/intermediate.crl"), before + 1);
}

TEST_F(AuthenticodeTest, NoRevocationListMeansTheChainIsRejected)
{
    CannedResponse gone;
    gone.Status = 404;
    SignedFixtures::Server().Serve("/crl/intermediate.crl", gone);
    const VerificationResult offline = Verifier().Verify(Fixture(QStringLiteral("signed-cn.exe")));
    // The normal lists are served again before anything is checked, so later tests on the shared
    // server get them whatever this result is.
    SignedFixtures::ServeCrls();
    EXPECT_EQ(offline.Message, BadBecause + QStringLiteral("unable to get certificate CRL"));
}

TEST_F(AuthenticodeTest, ARootTheSystemDoesNotTrustIsRejected)
{
    // DefaultPolicy leaves out the throwaway test root; startsWith allows further text after the
    // reason.
    const AuthenticodeVerifier verifier(QStringLiteral("Quenmark"), AuthenticodeVerifier::DefaultPolicy());
    const VerificationResult result = verifier.Verify(Fixture(QStringLiteral("signed-cn.exe")));
    ASSERT_TRUE(result.Message);
    EXPECT_TRUE(result.Message->startsWith(BadBecause + QStringLiteral("unable to get local issuer certificate")))
        << result.Message->toStdString();
}

TEST_F(AuthenticodeTest, TheServiceChecksASignedInstallerAsTheLastStep)
{
    QTemporaryDir dir;
    const QString downloads = dir.path() + QStringLiteral("/Downloads");
    ASSERT_TRUE(QDir().mkpath(downloads));
    // The installer downloads from the loopback server into downloads, with a one-minute limit and
    // the test verifier.
    const ProductInstaller installer(QString::fromStdString(SignedFixtures::Server().BaseUrl()), downloads,
                                     std::chrono::minutes(1), Verifier());
    for (const auto& [file, error] : {std::pair<QString, std::optional<QString>>{"signed-cn.exe", std::nullopt},
                                      {"revoked.exe", BadBecause + QStringLiteral("certificate revoked")}}) {
        SCOPED_TRACE(file.toStdString());
        const std::string body = FileText(Fixture(file));
        CannedResponse canned;
        canned.Body = body;
        SignedFixtures::Server().Serve("/win/" + file.toStdString(), canned);
        Artifact artifact;
        artifact.File = QStringLiteral("win/") + file;
        artifact.Bytes = qint64(body.size());
        // Size and SHA-256 come from the served body itself, so those checks pass and only the
        // signature decides the outcome.
        artifact.Sha256 = QString::fromLatin1(
            QCryptographicHash::hash(QByteArray::fromStdString(body), QCryptographicHash::Sha256).toHex());
        artifact.Signed = true;
        const auto outcome = installer.DownloadAndVerify(artifact, downloads + u'/' + file, {}, {});
        // An empty outcome counts as no error, the same as an outcome whose Error is nullopt.
        EXPECT_EQ(outcome ? outcome->Error : std::nullopt, error);
    }
}

// Bytes this process has read so far (read, pread and friends; a mapped file's pages do not count).
long long BytesReadByThisProcess()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar: "))
            return line.mid(7).toLongLong();
    // -1 when the file cannot be read or has no rchar line; two -1 readings differ by 0, so that
    // path alone never triggers the cut.
    return -1;
}

bool IsMappedHere(const QByteArray& path)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    // The mapping list names each mapped file by path, so a plain substring search finds this one.
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(path);
}

// Another descriptor cuts the file short while its image is hashed (once the file is mapped, or
// once 16 MiB of it have been read): a clear verdict, no crash. A mapped file would raise SIGBUS
// here, on the first page past the cut.
TEST_F(AuthenticodeTest, AFileCutWhileItsImageIsHashedIsNotSigned)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/large.exe");
    ASSERT_TRUE(QFile::copy(Fixture(QStringLiteral("signed-cn.exe")), path));
    // Zeros after the certificate table, which the image hash covers; sparse, so cheap to make.
    ASSERT_TRUE(QFile(path).resize(qint64(256) * 1024 * 1024));
    const QByteArray local = path.toLocal8Bit();
    std::atomic<bool> finished{false};
    std::atomic<bool> cut{false};
    std::thread cutter([&] {
        const long long before = BytesReadByThisProcess();
        while (!finished) {
            // Polls every 200 µs and cuts once, when the file shows up as mapped or more than 16
            // MiB have been read since the thread started, leaving 4096 bytes.
            if (IsMappedHere(local) || BytesReadByThisProcess() - before > 16 * 1024 * 1024) {
                cut = ::truncate(local.constData(), 4096) == 0;
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    const VerificationResult result = Verifier().Verify(path);
    // Set only after Verify returns, so a thread that never saw its trigger stops, and cut stays
    // false and fails the test.
    finished = true;
    cutter.join();
    EXPECT_TRUE(cut);
    EXPECT_EQ(result.Message, NotSigned);
}

TEST(SignerRule, TheNameMustBeTheWholeCommonNameOrOrganisation)
{
    const struct {
        SignerSubject subject;
        bool expected;
    } cases[] = {
        {{{"Quenmark"}, {}}, true},
        {{{"Installer Signing"}, {"QUENMARK"}}, true},
        {{{"quenmark"}, {"Other"}}, true},
        {{{"Quenmark Evil Ltd"}, {"Quenmark Evil Ltd"}}, false},
        {{{"Quenmark "}, {}}, false},
        {{{"Not Quenmark"}, {"Quenmark, Inc."}}, false},
        {{{"Quenmar\xE2\x84\xAA"}, {}}, false}, // the Kelvin sign is not a "k"
        {{{}, {}}, false},
    };
    // The cases show a case-insensitive match of the whole common name or organisation: "quenmark"
    // and "QUENMARK" pass, while a trailing space, an added word or a Kelvin sign fail.
    for (const auto& c : cases)
        EXPECT_EQ(AuthenticodeVerifier::IsExpectedSigner(c.subject, u"Quenmark"), c.expected);
    // Empty fields don't match an empty expected name.
    EXPECT_FALSE(AuthenticodeVerifier::IsExpectedSigner({{""}, {""}}, u""));
}

} // namespace
