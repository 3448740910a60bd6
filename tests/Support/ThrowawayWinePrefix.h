#pragma once

// A Wine prefix of a test's own, and the tiny Windows installer the Wine tests run in it. Shared by
// the installer service's Wine test (GoogleTest) and the view models' one (Qt Test), so it reports
// instead of asserting: each framework turns the reasons into its own skip or failure.

#include "Support/TestSandbox.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace Quenmark::Testing {

// Runs a program to its end; its output when it failed, nothing when it succeeded.
std::optional<QString> RunToEnd(const QString& program, const QStringList& arguments, int seconds);

// The Wine server of the Wine on the PATH.
QString WineServer();

class ThrowawayWinePrefix {
public:
    // Points WINEPREFIX at `folder`/prefix (quiet, no display, the real wine and wineserver) and
    // creates the prefix there, which takes a while; SkipReason() tells when that was not possible.
    explicit ThrowawayWinePrefix(const QString& folder);
    // Ends every program of the prefix that still runs.
    ~ThrowawayWinePrefix();
    ThrowawayWinePrefix(const ThrowawayWinePrefix&) = delete;
    ThrowawayWinePrefix& operator=(const ThrowawayWinePrefix&) = delete;

    // Why the Wine tests cannot run here (no Wine, no mingw-w64 compiler, no prefix); nothing
    // when they can.
    const std::optional<QString>& SkipReason() const { return m_skipReason; }

    // Builds tests/Fixtures/wine/TinyInstaller.cpp into `output`: nothing when that worked, else
    // the compiler's complaint. 64-bit: this machine's Wine has no 32-bit half.
    std::optional<QString> BuildTinyInstaller(const QString& output) const;

private:
    ScopedEnv m_env;
    QString m_compiler;
    std::optional<QString> m_skipReason;
};

} // namespace Quenmark::Testing
