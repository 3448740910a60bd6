#pragma once

// A Windows command-line tail split into arguments the way the Microsoft C runtime (and
// CommandLineToArgvW) splits it: white space separates, double quotes group, backslashes escape a
// quote only when they precede one. Wine joins such a vector back into an equivalent command line.

#include <string>
#include <string_view>
#include <vector>

namespace Quenmark::Platform {

std::vector<std::u16string> SplitWindowsArguments(std::u16string_view tail);

} // namespace Quenmark::Platform
