// QuenmarkArtifact: the artifact record and the verdict for each file, and its exit code. The
// report runs with the throwaway root trusted; the real executable runs with this build's trust.

#include "Tools/ArtifactReport.h"

#include "Support/QtPrinters.h"
#include "Support/SignedFixtures.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

using namespace Quenmark;
using namespace Quenmark::Testing;

namespace {

class ArtifactReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QUENMARK_REQUIRE_SIGNED_FIXTURES();
    }
    static std::pair<int, QString> Report(const QStringList& names)
    {
        QStringList paths;
        for (const QString& name : names)
            paths << SignedFixtures::Path(name);
        QString text;
        QTextStream out(&text);
        const int exitCode = WriteArtifactReport(
            paths, AuthenticodeVerifier(QStringLiteral("Quenmark"), SignedFixtures::TrustingTheTestRoot()), out);
        return {exitCode, text};
    }
    static QString Digest(const QString& name)
    {
        QFile file(SignedFixtures::Path(name));
        file.open(QIODevice::ReadOnly);
        return QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
    }
    static qint64 Size(const QString& name) { return QFileInfo(SignedFixtures::Path(name)).size(); }
};

TEST_F(ArtifactReportTest, PrintsTheRecordAndTheVerdictOfEachFile)
{
    const auto [passing, text] = Report({"signed-cn.exe"});
    EXPECT_EQ(passing, 0);
    EXPECT_EQ(text, QStringLiteral("{\"file\":\"signed-cn.exe\",\"bytes\":%1,\"sha256\":\"%2\",\"signed\":true}\nok\n")
                        .arg(Size("signed-cn.exe"))
                        .arg(Digest("signed-cn.exe")));

    const auto [failing, lines] = Report({"signed-o.exe", "look-alike.exe", "missing.exe"});
    EXPECT_EQ(failing, 1);
    const QStringList split = lines.split(u'\n');
    ASSERT_EQ(split.size(), 6);
    EXPECT_EQ(split[1], "ok");
    EXPECT_TRUE(split[2].endsWith("\"signed\":false}"));
    EXPECT_EQ(split[3], "The download is signed, but not by Quenmark.");
    EXPECT_TRUE(split[4].endsWith("missing.exe: cannot be read (not a file)"));
}

TEST_F(ArtifactReportTest, TheExecutableTrustsOnlyTheSystemsRoots)
{
    QProcess tool;
    tool.start(QStringLiteral(QUENMARK_ARTIFACT_TOOL_PATH), {SignedFixtures::Path("unsigned.exe")});
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(tool.readAllStandardOutput()).endsWith("\nThe download isn't signed.\n"));

    tool.start(QStringLiteral(QUENMARK_ARTIFACT_TOOL_PATH), {});
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 2);
}

} // namespace
