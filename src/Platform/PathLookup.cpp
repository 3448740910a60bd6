/*
 * Splits a relative path into its '/'-separated names for the case-insensitive lookup, and refuses
 * any path that is not a plain path downward.
 */
#include "Platform/PathLookup.h"

namespace Quenmark::Platform {

std::optional<std::vector<std::string_view>> PlainNames(std::string_view relative)
{
    std::vector<std::string_view> names;
    std::size_t begin = 0;
    while (true) {
        const std::size_t end = relative.find('/', begin);
        const std::string_view name = relative.substr(begin, end == std::string_view::npos ? end : end - begin);
        // An empty name also rejects an empty path and any leading, trailing or doubled slash:
        // "/a", "a/" and "a//b" all give nothing.
        if (name.empty() || name == "." || name == "..")
            return std::nullopt;
        names.push_back(name);
        if (end == std::string_view::npos)
            return names;
        begin = end + 1;
    }
}

} // namespace Quenmark::Platform
