#pragma once

// Folders and paths of the Windows machine. On Linux they live inside the Wine prefix. Qt-free.

#include <optional>
#include <string>

namespace Quenmark::Platform {

// The system's common program files folder (64-bit), as a local path; nothing when unknown. The
// system's own folder only: environment variables that override it are the caller's business.
std::optional<std::string> CommonProgramFilesFolder();

// A path as the Windows machine names it ("C:\\Program Files\\...") turned into a path this
// process can open. Identity on Windows; mapped into the Wine prefix on Linux.
std::string ToLocalPath(const std::u16string& windowsPath);

} // namespace Quenmark::Platform
