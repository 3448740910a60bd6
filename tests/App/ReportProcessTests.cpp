// The console report as a user runs it: the real executable, a local catalog file and a Wine
// prefix made of fixture files.

#include "App/CommandLine.h"
#include "Support/TestSandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace Quenmark {
namespace {

const QString Fixtures = QStringLiteral(QUENMARK_FIXTURES_DIR "/report");

struct RunResult {
    int ExitCode = -1;
    QByteArray Out;
    QByteArray Err;
};

RunResult RunProgram(const QStringList& args, const QString& catalog, const QString& prefix = Fixtures + "/prefix",
                     const QString& program = QStringLiteral(QUENMARK_PROGRAM_PATH),
                     const QList<std::pair<QString, QString>>& extraEnvironment = {}, const QString& workingFolder = {})
{
    QTemporaryDir dataHome;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUENMARK_CATALOG"), catalog);
    env.insert(QStringLiteral("WINEPREFIX"), prefix);
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome.path());
    env.remove(QStringLiteral("CommonProgramW6432"));
    // No display at all: the report must never start the GUI toolkit, which would fail to connect.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    for (const auto& [name, value] : extraEnvironment)
        env.insert(name, value);
    QProcess process;
    process.setProcessEnvironment(env);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.start(program, args);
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

// Text from the catalog and the registry reaches a terminal: every C0 and C1 control character in
// it prints as U+FFFD, one for one, so that no sequence clears the screen, sets the window title
// or forges a line, and the columns stay where they were.
TEST(ReportProcess, ControlCharactersPrintAsOnePlaceholder)
{
    struct Case {
        const char* json;    // the product's name as the catalog writes it
        const char* printed; // as the report shows it
    } const cases[] = {
        {R"(Clear\u001b[2JScreen)", "Clear\uFFFD[2JScreen"},
        {R"(\u001b]0;owned\u0007Title)", "\uFFFD]0;owned\uFFFDTitle"},
        {R"(Forged\r\nZed 9.9 -> 9.9 [up to date])", "Forged\uFFFD\uFFFDZed 9.9 -> 9.9 [up to date]"},
        {R"(C1\u009b2J\u0085Next\u0090q\u009c)", "C1\uFFFD2J\uFFFDNext\uFFFDq\uFFFD"},
        {R"(Del\u007fTab\tNul\u0000End)", "Del\uFFFDTab\uFFFDNul\uFFFDEnd"},
        // The edges: U+001F, U+007F, U+0080 and U+009F are replaced; space, ~ and U+00A0 are not.
        {R"(Edge\u001f ~\u007f\u0080\u009f\u00a0End)", "Edge\uFFFD ~\uFFFD\uFFFD\uFFFD\u00A0End"},
    };
    QByteArray products;
    QByteArray expected;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        products += QStringLiteral(R"("p%1": { "name": "%2", "latest": { "win": "1.0" } },)").arg(i).arg(QString::fromUtf8(cases[i].json)).toUtf8();
        // One placeholder for one character: the name's column is as wide as it would be.
        expected += QString::fromUtf8(cases[i].printed).leftJustified(26).toUtf8()
                    + " \u2014                      -> 1.0      [not detectable]\n";
    }
    // The registry's text too (an installed version with escapes), and a changelog line.
    products += R"("q": { "name": "Registry", "install": { "win": { "appId": "Ctl", "kind": "app" } },
                         "latest": { "win": "2.0" },
                         "releases": [ { "version": "2.0", "date": "2026-01-01\b", "summary": "Bold\u001b[1m\u000bVT",
                                         "artifacts": [ { "component": "app", "os": "win", "file": "dl/q.exe" } ] } ] })";
    expected += "Registry                   1.0\uFFFD[31m\uFFFD\uFFFDX            -> 2.0      [update available]\n"
                "    2.0      2026-01-01\uFFFD  Bold\uFFFD[1m\uFFFDVT\n"
                "    ! Safe to update \u2014 this won't change how your existing projects sound.\n";

    QTemporaryDir dir;
    QFile catalog(dir.filePath("catalog.json"));
    ASSERT_TRUE(catalog.open(QIODevice::WriteOnly));
    catalog.write("{\"products\": {" + products + "}}");
    catalog.close();
    ASSERT_TRUE(QDir(dir.path()).mkpath("prefix"));
    QFile system(dir.filePath("prefix/system.reg"));
    ASSERT_TRUE(system.open(QIODevice::WriteOnly));
    system.write("WINE REGISTRY Version 2\n\n[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Ctl_is1] 1\n"
                 "\"DisplayVersion\"=\"1.0\\e[31m\\r\\nX\"\n");
    system.close();

    const RunResult run = RunProgram({QStringLiteral("--report")}, catalog.fileName(), dir.filePath("prefix"));
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out.toStdString(), expected.toStdString());
    EXPECT_TRUE(run.Err.isEmpty()) << run.Err.toStdString();
}

#ifdef __linux__

// The window's code is a module beside the executable; the program's own folder is the one place
// it is looked for.
const QString WindowModuleName = QStringLiteral("QuenmarkInstallerWindow.so");

QString WindowModuleOfTheBuild()
{
    return QFileInfo(QStringLiteral(QUENMARK_PROGRAM_PATH)).absolutePath() + "/" + WindowModuleName;
}

// The report starts as a QtCore program: the dynamic loader never maps the GUI toolkit or the
// window's module. The loader's own trace names every library it initialises.
TEST(ReportProcess, MapsNoWindowLibrary)
{
    const RunResult run = RunProgram({QStringLiteral("--report")}, Fixtures + "/catalog.json", Fixtures + "/prefix",
                                     QStringLiteral(QUENMARK_PROGRAM_PATH), {{"LD_DEBUG", "libs"}});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out.toStdString(), ExpectedPlain.toStdString());
    QStringList loaded;
    for (const QByteArray& line : run.Err.split('\n')) {
        const qsizetype at = line.indexOf("calling init: ");
        if (at >= 0)
            loaded.append(QString::fromLocal8Bit(line.mid(at + 14)).trimmed());
    }
    ASSERT_TRUE(loaded.filter(QStringLiteral("libQt6Core.so")).size() == 1) << "no trace of the loader";
    for (const char* library : {"libQt6Gui", "libQt6Qml", "libQt6Quick", "libQt6Network", "libQt6OpenGL", "libGL",
                                "libEGL", "libxcb", "libfontconfig", "libfreetype", "QuenmarkInstallerWindow"})
        EXPECT_TRUE(loaded.filter(QString::fromLatin1(library)).isEmpty()) << library << " was loaded";
}

// The window module as the program finds it: beside the executable or not at all. A module that is
// missing, is not a library or has no entry point is one line on standard error and exit code 1,
// before any window or display is tried; a module in the current folder or on the library path
// does not count.
TEST(WindowModule, MissingOrUnloadableIsOneLineAndExitCodeOne)
{
    QTemporaryDir elsewhere; // the current folder and the library path, each with a real module
    ASSERT_TRUE(QFile::copy(WindowModuleOfTheBuild(), elsewhere.filePath(WindowModuleName)));
    struct Case {
        const char* name;
        std::function<void(const QString& module)> make; // puts whatever stands for the module there
        const char* says;                                 // part of the message
    } const cases[] = {
        {"missing", [](const QString&) {}, "cannot open shared object file"},
        {"not a library", [](const QString& module) {
             QFile file(module);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("not a library\n");
         }, "QuenmarkInstallerWindow.so"},
        {"a folder", [](const QString& module) { ASSERT_TRUE(QDir().mkpath(module)); }, "QuenmarkInstallerWindow"},
        // A real library that is not the window's: it has no entry point.
        {"no entry point", [](const QString& module) {
             ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/lib/x86_64-linux-gnu/libz.so.1"), module)
                         || QFile::copy(QStringLiteral("/lib/x86_64-linux-gnu/libz.so.1"), module));
         }, "has no entry point QuenmarkRunWindow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString program = folder.filePath(QStringLiteral("QuenmarkInstaller"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUENMARK_PROGRAM_PATH), program));
        const QString module = folder.filePath(WindowModuleName);
        c.make(module);
        const RunResult run = RunProgram({}, Fixtures + "/catalog.json", Fixtures + "/prefix", program,
                                         {{"LD_LIBRARY_PATH", elsewhere.path()}}, elsewhere.path());
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_TRUE(run.Out.isEmpty()) << run.Out.toStdString();
        EXPECT_TRUE(run.Err.startsWith("The window cannot start: ")) << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains(c.says)) << run.Err.toStdString();
        EXPECT_EQ(run.Err.count('\n'), 1) << run.Err.toStdString();
        EXPECT_TRUE(run.Err.endsWith('\n'));
    }
}

// The window opens through its module and shows the catalog's rows as cards (on the offscreen
// platform; the benchmark switch ends the program at the first frame with cards).
TEST(WindowModule, WindowOpensAndShowsTheCards)
{
    QTemporaryDir home;
    const RunResult run = RunProgram({}, Fixtures + "/catalog.json", Fixtures + "/prefix",
                                     QStringLiteral(QUENMARK_PROGRAM_PATH),
                                     {{"QT_QPA_PLATFORM", "offscreen"}, {"QUENMARK_WINDOW_BENCHMARK", "0"},
                                      {"HOME", home.path()}, {"XDG_CACHE_HOME", home.filePath("cache")}});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.startsWith("CARDS_FRAME ")) << run.Out.toStdString();
    EXPECT_TRUE(run.Out.contains(" rows=")) << run.Out.toStdString();
}

#endif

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
