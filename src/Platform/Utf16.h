#pragma once

// Conversions between UTF-8 and UTF-16 for the Qt-free platform layer. Text from the registry and
// from the environment is not guaranteed to be well formed, so nothing here fails: every byte or
// code unit that does not form a character becomes U+FFFD.

#include <string>
#include <string_view>

namespace Quenmark::Platform {

std::string ToUtf8(std::u16string_view text);

// Appends the UTF-8 text to out as UTF-16.
void AppendUtf16(std::string_view utf8, std::u16string& out);

inline std::u16string ToUtf16(std::string_view utf8)
{
    std::u16string out;
    AppendUtf16(utf8, out);
    return out;
}

} // namespace Quenmark::Platform
