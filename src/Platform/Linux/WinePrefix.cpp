/*
 * Finds the Wine prefix folder from the environment. When WINEPREFIX is not given, it falls back
 * to the home folder, read from HOME or else from the user database.
 */
#include "Platform/Linux/WinePrefix.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace Quenmark::Platform {

namespace {

std::string HomeFolder()
{
    // An empty HOME counts as unset, so the lookup goes on to the user database.
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // When sysconf reports no limit (-1), a 16384-byte buffer is used instead. If getpwuid_r fails
    // or finds no entry, the result is empty.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

} // namespace

std::string WinePrefixPath()
{
    if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix)
        return prefix;
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.wine";
}

} // namespace Quenmark::Platform
