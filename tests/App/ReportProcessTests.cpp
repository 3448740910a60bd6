// The console report as a user runs it: the real executable, a local catalog file and a Wine
// prefix made of fixture files.

#include "App/CommandLine.h"
#include "Support/TestSandbox.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace Quenmark {
namespace {

const QString Fixtures = QStringLiteral(QUENMARK_FIXTURES_DIR "/report");

struct RunResult {
    int ExitCode = -1;
    QByteArray Out;
    QByteArray Err;
};

RunResult RunProgram(const QStringList& args, const QString& catalog, const QString& prefix = Fixtures + "/prefix")
{
    QTemporaryDir dataHome;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUENMARK_CATALOG"), catalog);
    env.insert(QStringLiteral("WINEPREFIX"), prefix);
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome.path());
    env.remove(QStringLiteral("CommonProgramW6432"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(QUENMARK_PROGRAM_PATH), args);
    EXPECT_TRUE(process.waitForFinished(60000)) << "the program did not finish";
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

const QByteArray ExpectedPlain =
    "Zed Verb, the long-tailed plate 2.0.1  (portable)      -> 2.0.1    [up to date]\n"
    "A Tape                     3.0                    -> 3.0.0    [up to date]\n"
    "A1 Comp                    1.4.0  (bundle 1.3.9)  -> 1.5.0    [update available]\n"
    "    1.5.0    2026-02-02  (no summary)\n"
    "    ! This changes the sound, but projects you've already saved will still play back the way you made them.\n"
    "Bass Synth                 1.0.0                  -> 1.2.0    [update available]\n"
    "    1.2.0    2026-03-01  Smoother filter.\n"
    "    1.1.0    2026-01-10  New oscillators.\n"
    "    ! Heads up: this changes how projects you've already saved will sound. Finish any mix you have open "
    "before updating.\n"
    "C Missing                  \u2014                      -> 0.9.0    [not installed]\n"
    "D Nodetect                 \u2014                      ->          [not detectable]\n";

const QByteArray ExpectedMac =
    "(--sim-mac: reporting as macOS, detection skipped)\n"
    "\n"
    "Zed Verb, the long-tailed plate \u2014                      -> 2.0.1    [not detectable]\n"
    "    kind=Plugin  get-it -> (none -- Get It would just open the product page)\n"
    "A Tape                     \u2014                      -> 3.0.0    [not detectable]\n"
    "    kind=Standalone  get-it -> dl/atape-3.0.0.pkg\n"
    "A1 Comp                    \u2014                      -> 1.5.0    [not detectable]\n"
    "    kind=Plugin  get-it -> (none -- Get It would just open the product page)\n"
    "Bass Synth                 \u2014                      -> 1.1.0    [not detectable]\n"
    "    kind=Plugin  get-it -> dl/bsynth-1.1.0.pkg\n"
    "C Missing                  \u2014                      -> 0.9.0    [not detectable]\n"
    "    kind=Plugin  get-it -> (none -- Get It would just open the product page)\n"
    "D Nodetect                 \u2014                      ->          [not detectable]\n"
    "    kind=Plugin  get-it -> (none -- Get It would just open the product page)\n";

TEST(ReportProcess, PrintsEveryProductInOrdinalIdOrder)
{
    const RunResult run = RunProgram({QStringLiteral("--report")}, Fixtures + "/catalog.json");
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out.toStdString(), ExpectedPlain.toStdString());
    EXPECT_TRUE(run.Err.isEmpty()) << run.Err.toStdString();
}

TEST(ReportProcess, SimMacSkipsDetectionInEitherOrder)
{
    // A prefix that would show installed products proves that nothing was detected.
    for (const QStringList& args : {QStringList{"--report", "--sim-mac"}, QStringList{"--sim-mac", "extra", "--report"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const RunResult run = RunProgram(args, Fixtures + "/catalog.json");
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.Out.toStdString(), ExpectedMac.toStdString());
    }
}

TEST(ReportProcess, NoCatalogIsOneLineOnStandardErrorAndExitCodeOne)
{
    const QString missing = QDir::tempPath() + "/no-such-folder-for-the-report/catalog.json";
    const RunResult run = RunProgram({QStringLiteral("--report")}, missing);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Out.isEmpty());
    EXPECT_TRUE(run.Err.startsWith(("catalog: " + missing + ": ").toUtf8())) << run.Err.toStdString();
    EXPECT_EQ(run.Err.count('\n'), 1);
    EXPECT_TRUE(run.Err.endsWith('\n'));
}

TEST(ReportProcess, CatalogWithOnlyTheProgramItselfPrintsOnlyTheNotes)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("catalog.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"products":{"quenmark-installer":{"name":"The Installer","latest":{"win":"99.0.0"}}}})");
    file.close();

    const RunResult plain = RunProgram({QStringLiteral("--report")}, file.fileName());
    EXPECT_EQ(plain.ExitCode, 0);
    EXPECT_EQ(plain.Out, QByteArray());

    const RunResult mac = RunProgram({QStringLiteral("--report"), QStringLiteral("--sim-mac")}, file.fileName());
    EXPECT_EQ(mac.ExitCode, 0);
    EXPECT_EQ(mac.Out, QByteArray("(--sim-mac: reporting as macOS, detection skipped)\n\n"));
}

TEST(CommandLine, SwitchesCountOnlyAsWholeExactArguments)
{
    struct Case {
        QStringList Args;
        bool Report;
        bool SimulateMac;
    };
    const Case cases[] = {
        {{}, false, false},
        {{"--report"}, true, false},
        {{"--style", "fusion", "--report"}, true, false},
        {{"--REPORT"}, false, false},
        {{"--report=1"}, false, false},
        {{"--report "}, false, false},
        {{"-report"}, false, false},
        {{"--sim-mac"}, false, false},
        {{"--sim-mac", "--report"}, true, true},
        {{"--report", "--Sim-Mac"}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args.join(' ').toStdString());
        const CommandLine parsed = CommandLine::Parse(c.Args);
        EXPECT_EQ(parsed.Report, c.Report);
        EXPECT_EQ(parsed.SimulateMac, c.SimulateMac);
    }
}

} // namespace
} // namespace Quenmark
