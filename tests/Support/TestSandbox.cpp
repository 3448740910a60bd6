/*
 * EnterProcessSandbox points HOME, XDG_DATA_HOME and WINEPREFIX at folders in one temporary root,
 * created on the first call and reused after it. It also clears the catalog variable,
 * CommonProgramW6432 and the proxy variables. ScopedEnv records each variable's prior value, or
 * its absence, before Set changes it, and restores it on destruction. ScopedDataHome uses
 * ScopedEnv to aim XDG_DATA_HOME at its own folder.
 */
#include "Support/TestSandbox.h"

#include <QDir>

#include <cstdlib>

namespace Quenmark::Testing {

void TestSandbox::EnterProcessSandbox()
{
    static QTemporaryDir root; // lives until the process ends, then is removed
    const QByteArray base = root.path().toUtf8();
    QDir().mkpath(root.path() + QStringLiteral("/home"));
    QDir().mkpath(root.path() + QStringLiteral("/data"));
    QDir().mkpath(root.path() + QStringLiteral("/wineprefix"));
    setenv("HOME", (base + "/home").constData(), 1);
    setenv("XDG_DATA_HOME", (base + "/data").constData(), 1);
    setenv("WINEPREFIX", (base + "/wineprefix").constData(), 1);
    unsetenv("QUENMARK_CATALOG");
    unsetenv("CommonProgramW6432");
    // Loopback test servers must never go through a proxy from the caller's environment.
    for (const char* proxy : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
        unsetenv(proxy);
}

ScopedEnv::~ScopedEnv()
{
    // Restores newest first, so a name set twice ends with its value from before the first Set.
    // For example, X unset, then set to a, then to b, ends unset.
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
        if (it->second)
            setenv(it->first.constData(), it->second->constData(), 1);
        else
            unsetenv(it->first.constData());
    }
}

void ScopedEnv::Set(const char* name, const std::optional<QByteArray>& value)
{
    const char* old = std::getenv(name);
    m_saved.emplace_back(QByteArray(name), old ? std::optional<QByteArray>(QByteArray(old)) : std::nullopt);
    if (value)
        setenv(name, value->constData(), 1);
    else
        unsetenv(name);
}

ScopedDataHome::ScopedDataHome()
{
    m_env.Set("XDG_DATA_HOME", m_dir.path().toUtf8());
}

} // namespace Quenmark::Testing
