// The Windows machine's own folders.

#include "Platform/KnownFolders.h"

#include "Platform/Utf16.h"

#include <windows.h>
#include <initguid.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <vector>

namespace Quenmark::Platform {

namespace {

std::optional<std::u16string> EnvironmentVariable(const wchar_t* name)
{
    std::vector<wchar_t> buffer(260);
    for (int attempt = 0; attempt < 4; ++attempt) {
        SetLastError(ERROR_SUCCESS);
        const DWORD got = GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (got == 0)
            return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt : std::optional<std::u16string>(u"");
        if (got < buffer.size())
            return std::u16string(buffer.data(), buffer.data() + got);
        buffer.assign(got, L'\0'); // got counts the NUL when the buffer was too small
    }
    return std::nullopt;
}

} // namespace

// A 32-bit process is shown the 32-bit folder under both names; CommonProgramW6432 always names
// the 64-bit one, where 64-bit VST3 plug-ins live.
std::optional<std::string> CommonProgramFilesFolder()
{
    if (const auto fromEnvironment = EnvironmentVariable(L"CommonProgramW6432"); fromEnvironment && !fromEnvironment->empty())
        return ToUtf8(*fromEnvironment);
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
