// Names inside the Wine prefix, found without regard to letter case as Wine finds them.

#include "Platform/PathLookup.h"

#include "Platform/Linux/UpperCase.h"
#include "Platform/Utf16.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string_view>

namespace Quenmark::Platform {

namespace {

bool Exists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// The entry of the folder whose name matches `name` ignoring case; the first in byte order when
// several do, so that the answer does not depend on the order the folder lists them in.
std::optional<std::string> FindEntry(const std::string& folder, std::string_view name)
{
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
    if (!dir)
        return std::nullopt;
    const std::u16string wanted = UpperCased(ToUtf16(name));
    std::optional<std::string> found;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view candidate = entry->d_name;
        if (candidate == "." || candidate == "..")
            continue;
        if ((!found || candidate < *found) && UpperCased(ToUtf16(candidate)) == wanted)
            found = std::string(candidate);
    }
    return found;
}

} // namespace

std::string FindIgnoringCase(const std::string& base, const std::string& relative)
{
    const auto names = PlainNames(relative);
    if (!names)
        return {};
    std::string path = base;
    for (const std::string_view name : *names) {
        const std::string exact = path + '/' + std::string(name);
        if (Exists(exact)) {
            path = exact;
            continue;
        }
        const std::optional<std::string> entry = FindEntry(path, name);
        if (!entry)
            return {};
        path += '/' + *entry;
    }
    return path;
}

} // namespace Quenmark::Platform
