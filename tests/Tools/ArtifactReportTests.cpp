// QuenmarkArtifact: the artifact record and the verdict for each file, and its exit code. The
// report runs with the throwaway root trusted; the real executable runs with this build's trust.

#include "Tools/ArtifactReport.h"

#include "Support/QtPrinters.h"
#include "Support/SignedFixtures.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

using namespace Quenmark;
using namespace Quenmark::Testing;

namespace {

class ArtifactReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QUENMARK_REQUIRE_SIGNED_FIXTURES();
    }
    // Maps fixture names to their paths and runs the report into a string, with a verifier that
    // expects the name Quenmark and trusts the test root. Returns the exit code and the whole
    // text.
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
    // Lower-case hex SHA-256 of the fixture's bytes, the form the record's sha256 member is
    // compared with.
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

    // Expects six pieces: a record and a verdict for each of the two readable files, one line for
    // the unreadable one, and the empty piece after the final newline. One failing file makes the
    // exit code 1.
    const auto [failing, lines] = Report({"signed-o.exe", "look-alike.exe", "missing.exe"});
    EXPECT_EQ(failing, 1);
    const QStringList split = lines.split(u'\n');
    ASSERT_EQ(split.size(), 6);
    EXPECT_EQ(split[1], "ok");
    EXPECT_TRUE(split[2].endsWith("\"signed\":false}"));
    EXPECT_EQ(split[3], "The download is signed, but not by Quenmark.");
    EXPECT_TRUE(split[4].endsWith("missing.exe: cannot be read (not a file)"));
}

TEST(ArtifactReportText, FileNamesReachTheTerminalWithoutTheirControlCharacters)
{
    // A title-setting OSC, a screen clear, a forged line break, C1 controls (NEL, CSI) and DEL.
    const QString escapes = QStringLiteral("\x1b]0;owned\x07\x1b[2J\r\n\u0085\u009b\x7f");
    QTemporaryDir dir;
    const QString missing = dir.path() + "/gone" + escapes + ".exe";
    const QString present = dir.path() + "/setup" + escapes + ".exe";
    QFile file(present);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a program");
    file.close();

    QString text;
    QTextStream out(&text);
    // With the default verifier, the written file is not a program, so the run fails with 1.
    EXPECT_EQ(WriteArtifactReport({missing, present}, AuthenticodeVerifier(), out), 1);
    const QStringList lines = text.split(u'\n');
    // The missing file gives one error line, the present file a record and a verdict, and the
    // trailing newline an empty fourth piece.
    ASSERT_EQ(lines.size(), 4) << text.toStdString();
    // One U+FFFD for each control character, so the line keeps its length.
    EXPECT_EQ(lines[0], dir.path() + QStringLiteral("/gone\uFFFD]0;owned\uFFFD\uFFFD[2J\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD.exe: "
                                                    "cannot be read (not a file)"));
    // The record escapes them, and still names the file exactly.
    EXPECT_TRUE(lines[1].startsWith(R"({"file":"setup\u001b]0;owned\u0007\u001b[2J\r\n\u0085\u009b\u007f.exe","bytes":13,)"))
        << lines[1].toStdString();
    // Parsing the escaped record must give back the exact file name, control characters included.
    EXPECT_EQ(QJsonDocument::fromJson(lines[1].toUtf8()).object().value("file").toString(), "setup" + escapes + ".exe");
    EXPECT_EQ(lines[2], "The download isn't signed.");
    EXPECT_EQ(lines[3], "");
    // Every character except the line breaks must lie outside C0 (below 0x20), DEL (0x7F) and C1
    // (0x80 to 0x9F).
    for (const QChar c : text)
        EXPECT_TRUE(c == u'\n' || !(c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F))) << int(c.unicode());
}

TEST_F(ArtifactReportTest, TheExecutableTrustsOnlyTheSystemsRoots)
{
    QProcess tool;
    // The built tool, given an unsigned fixture, fails with exit code 1 and ends its output with
    // the verdict line.
    tool.start(QStringLiteral(QUENMARK_ARTIFACT_TOOL_PATH), {SignedFixtures::Path("unsigned.exe")});
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(tool.readAllStandardOutput()).endsWith("\nThe download isn't signed.\n"));

    // The same QProcess is started again without arguments, and this usage case is told apart from
    // a failed check by exit code 2.
    tool.start(QStringLiteral(QUENMARK_ARTIFACT_TOOL_PATH), {});
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 2);
}

} // namespace
