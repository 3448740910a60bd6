// Windows' file systems compare names without regard to letter case themselves.

#include "Platform/PathLookup.h"

#include "Platform/Utf16.h"

#include <windows.h>

namespace Quenmark::Platform {

std::string FindIgnoringCase(const std::string& base, const std::string& relative)
{
    const auto names = PlainNames(relative);
    if (!names)
        return {};
    std::string path = base;
    for (const std::string_view name : *names)
        path.append("\\").append(name);
    const std::u16string wide = ToUtf16(path);
    if (GetFileAttributesW(reinterpret_cast<const wchar_t*>(wide.c_str())) == INVALID_FILE_ATTRIBUTES)
        return {};
    return path;
}

} // namespace Quenmark::Platform
