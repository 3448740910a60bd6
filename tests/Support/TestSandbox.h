#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <optional>
#include <utility>
#include <vector>

namespace Quenmark::Testing {

// Process-wide and per-test sandboxing of the environment.
class TestSandbox {
public:
    // Points HOME, XDG_DATA_HOME and WINEPREFIX at a fresh temporary folder for the whole process
    // and clears the variables that would change what the program reads (QUENMARK_CATALOG,
    // CommonProgramW6432). Called once by the test main, before any thread starts.
    static void EnterProcessSandbox();
};

// Sets environment variables for one scope and restores the old values afterwards.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ScopedEnv(const char* name, const std::optional<QByteArray>& value) { Set(name, value); }
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    // value nullopt unsets the variable.
    void Set(const char* name, const std::optional<QByteArray>& value);

private:
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> m_saved;
};

// A temporary folder that also becomes XDG_DATA_HOME (and so holds the data folder) for one test.
class ScopedDataHome {
public:
    ScopedDataHome();
    QString Path() const { return m_dir.path(); }
    // <XDG_DATA_HOME>/Quenmark/Installer
    QString DataFolder() const { return m_dir.path() + QStringLiteral("/Quenmark/Installer"); }

private:
    QTemporaryDir m_dir;
    ScopedEnv m_env;
};

} // namespace Quenmark::Testing
