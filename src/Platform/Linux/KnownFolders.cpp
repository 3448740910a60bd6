// The Windows machine's folders inside the Wine prefix.

#include "Platform/KnownFolders.h"

#include "Platform/Linux/WinePrefix.h"
#include "Platform/Utf16.h"

#include <sys/stat.h>

namespace Quenmark::Platform {

namespace {

bool Exists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

std::string WithSlashes(std::u16string_view path)
{
    std::string local = ToUtf8(path);
    for (char& c : local)
        if (c == '\\')
            c = '/';
    return local;
}

} // namespace

std::optional<std::string> CommonProgramFilesFolder()
{
    const std::string prefix = WinePrefixPath();
    if (prefix.empty())
        return std::nullopt;
    return prefix + "/drive_c/Program Files/Common Files";
}

// "X:\rest" becomes <prefix>/dosdevices/x:/rest, the drive links Wine keeps; C: falls back to
// <prefix>/drive_c when the prefix has no dosdevices entry for it. Anything else (a relative
// path, a UNC path, a path already in local form) only has its backslashes turned into slashes.
std::string ToLocalPath(const std::u16string& windowsPath)
{
    const bool isDrivePath = windowsPath.size() >= 2 && IsAsciiLetter(windowsPath[0]) && windowsPath[1] == u':';
    const std::string prefix = isDrivePath ? WinePrefixPath() : std::string();
    if (prefix.empty())
        return WithSlashes(windowsPath);

    const char letter = static_cast<char>(windowsPath[0] | 0x20);
    std::string drive = prefix + "/dosdevices/" + letter + ':';
    if (letter == 'c' && !Exists(drive))
        drive = prefix + "/drive_c";
    std::string rest = WithSlashes(std::u16string_view(windowsPath).substr(2));
    if (!rest.empty() && rest.front() != '/')
        rest.insert(rest.begin(), '/');
    return drive + rest;
}

} // namespace Quenmark::Platform
