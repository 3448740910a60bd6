// The Windows machine's own folders.

#include "Platform/KnownFolders.h"

#include "Platform/Utf16.h"

#include <windows.h>
#include <initguid.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <string_view>

namespace Quenmark::Platform {

// Only the system's known folder: the variable CommonProgramW6432, which takes precedence over it,
// is read by its one caller (the install detector), where "set but empty" has its own meaning.
// The program is built 64-bit, so this is the 64-bit folder, where 64-bit VST3 plug-ins live.
std::optional<std::string> CommonProgramFilesFolder()
{
    PWSTR path = nullptr;
    std::optional<std::string> folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_ProgramFilesCommon, 0, nullptr, &path)) && path) {
        const std::wstring_view wide(path);
        folder = ToUtf8(std::u16string(wide.begin(), wide.end()));
    }
    CoTaskMemFree(path);
    return folder;
}

std::string ToLocalPath(const std::u16string& windowsPath)
{
    return ToUtf8(windowsPath);
}

} // namespace Quenmark::Platform
