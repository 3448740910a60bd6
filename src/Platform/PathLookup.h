#pragma once

// Finding a file below one of the Windows machine's folders by the names a Windows program uses.
// Qt-free.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quenmark::Platform {

// The file or folder at `relative` ('/'-separated plain names, UTF-8) below the local folder
// `base`, found as Windows finds it: whatever the letter case of the names below base. Returns its
// local path as it is on disk, or an empty string when there is none (or `relative` holds an empty
// name, "." or ".."). Windows' own file systems do this themselves. Inside a Wine prefix on Linux
// names are compared as Wine compares them, each name upper-cased (the table of the registry's
// names, which covers ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic); a name that exists as
// written is taken first, and of several that differ only in case the first in byte order.
std::string FindIgnoringCase(const std::string& base, const std::string& relative);

// The names of a '/'-separated relative path; nothing when one of them is empty, "." or "..".
std::optional<std::vector<std::string_view>> PlainNames(std::string_view relative);

} // namespace Quenmark::Platform
