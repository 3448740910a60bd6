/*
 * Provides the Wine fixture for the tests. RunToEnd runs a child process under a deadline.
 * ThrowawayWinePrefix first looks for the mingw-w64 compiler and for wine, then points the Wine
 * variables at a private prefix through its ScopedEnv, boots that prefix and checks that it
 * produced system.reg. A step that cannot be done becomes a skip reason instead of a failure, so
 * callers read SkipReason() before BuildTinyInstaller. The destructor body runs before m_env is
 * destroyed, so wineserver -k still targets this prefix, and the variables are restored
 * afterwards.
 */
#include "Support/ThrowawayWinePrefix.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace Quenmark::Testing {

std::optional<QString> RunToEnd(const QString& program, const QStringList& arguments, int seconds)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // waitForFinished also returns false when the program could not start at all, so that case
    // reports the same text.
    if (!process.waitForFinished(seconds * 1000)) {
        process.kill();
        process.waitForFinished();
        return program + QStringLiteral(" did not finish");
    }
    // A crash or a nonzero exit both count as failure. The merged output is cut to its last 600
    // characters, so a 2,000-character log returns only its end.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString::fromLocal8Bit(process.readAll()).right(600);
    return std::nullopt;
}

QString WineServer()
{
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("wineserver"));
    return onPath.isEmpty() ? QStringLiteral("/usr/lib/wine/wineserver64") : onPath;
}

ThrowawayWinePrefix::ThrowawayWinePrefix(const QString& folder)
{
    m_compiler = QStandardPaths::findExecutable(QStringLiteral("x86_64-w64-mingw32-g++"));
    if (m_compiler.isEmpty()) {
        m_skipReason = QStringLiteral("x86_64-w64-mingw32-g++ is not installed; it builds the test installer");
        return;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("wine")).isEmpty()) {
        m_skipReason = QStringLiteral("Wine is not installed");
        return;
    }

    m_env.Set("WINEPREFIX", (folder + QStringLiteral("/prefix")).toUtf8());
    m_env.Set("WINEDEBUG", QByteArray("-all"));
    m_env.Set("WINEDLLOVERRIDES", QByteArray("mscoree,mshtml="));
    m_env.Set("DISPLAY", std::nullopt);
    m_env.Set("WAYLAND_DISPLAY", std::nullopt);
    m_env.Set("WINE", std::nullopt);
    m_env.Set("WINESERVER", std::nullopt);
    RunToEnd(QStringLiteral("wine"), {QStringLiteral("wineboot"), QStringLiteral("-i")}, 300);
    RunToEnd(WineServer(), {QStringLiteral("-w")}, 120);
    if (!QFile::exists(folder + QStringLiteral("/prefix/system.reg")))
        m_skipReason = QStringLiteral("Wine could not set up a prefix here");
}

ThrowawayWinePrefix::~ThrowawayWinePrefix()
{
    if (!m_compiler.isEmpty() && !m_skipReason)
        RunToEnd(WineServer(), {QStringLiteral("-k")}, 30);
}

std::optional<QString> ThrowawayWinePrefix::BuildTinyInstaller(const QString& output) const
{
    return RunToEnd(m_compiler,
                    {QStringLiteral("-O2"), QStringLiteral("-s"), QStringLiteral("-static"), QStringLiteral("-municode"),
                     QStringLiteral("-mwindows"), QStringLiteral(QUENMARK_FIXTURES_DIR "/wine/TinyInstaller.cpp"),
                     QStringLiteral("-o"), output},
                    120);
}

} // namespace Quenmark::Testing
