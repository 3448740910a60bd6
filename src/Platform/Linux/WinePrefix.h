#pragma once

// The Wine prefix that stands in for the Windows machine on Linux.

#include <string>

namespace Quenmark::Platform {

// $WINEPREFIX when set and not empty, else ~/.wine (the home folder from $HOME, else from the
// user database). Empty when no home folder is known either.
std::string WinePrefixPath();

} // namespace Quenmark::Platform
