// Windows' file systems compare names without regard to letter case themselves.

#include "Platform/PathLookup.h"

#include "Platform/Utf16.h"

#include <windows.h>

#include <string_view>

namespace Quenmark::Platform {

std::string FindIgnoringCase(const std::string& base, const std::string& relative)
{
    std::string path = base;
    std::size_t begin = 0;
    while (begin <= relative.size()) {
        std::size_t end = relative.find('/', begin);
        if (end == std::string::npos)
            end = relative.size();
        const std::string_view name = std::string_view(relative).substr(begin, end - begin);
        if (name.empty() || name == "." || name == "..")
            return {};
        path.append("\\").append(name);
        begin = end + 1;
    }
    const std::u16string wide = ToUtf16(path);
    if (GetFileAttributesW(reinterpret_cast<const wchar_t*>(wide.c_str())) == INVALID_FILE_ATTRIBUTES)
        return {};
    return path;
}

} // namespace Quenmark::Platform
