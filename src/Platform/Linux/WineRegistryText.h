#pragma once

// The text forms inside Wine's registry files: escaped strings, values stored as hex bytes, and
// the expansion of %VARIABLES% in expandable strings.

#include <cstddef>
#include <string>
#include <string_view>

namespace Quenmark::Platform::WineRegistryText {

// Appends the text between the quotes of a name or value (or the brackets of a key header) to
// out, with Wine's escapes resolved: \\ \" \a \b \e \f \n \r \t \v, \xH to \xHHHH (one UTF-16
// code unit), \0 to \777 (octal), and any other escaped character standing for itself. The
// unescaped bytes are UTF-8.
void AppendUnescaped(std::string_view raw, std::u16string& out);

// Appends the comma-separated bytes of a hex: value (which may wrap onto indented lines with a
// trailing backslash) to out as UTF-16LE code units; a dangling odd byte is dropped. False when
// the text is not a list of bytes.
bool AppendHexUnits(std::string_view raw, std::u16string& out);

// Replaces %NAME% with the value of this process's environment variable NAME, as
// ExpandEnvironmentStringsW does: a name that is not set, and a lone %, stay as they are. Like it,
// the result (with its terminating NUL) must fit in MaxExpandedUnits; a longer one fails there,
// and the value is then read as stored, unexpanded, as the Windows build reads it. This also keeps
// a short value such as "%X%%X%%X%..." from growing without bound.
std::u16string ExpandEnvironment(std::u16string_view text);

// The largest buffer ExpandEnvironmentStringsW fills, in UTF-16 code units (UNICODE_STRING_MAX_CHARS).
constexpr std::size_t MaxExpandedUnits = 32767;

// The value of one hexadecimal digit, or -1 for any other character.
inline int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A registry string ends at its first NUL, as every Windows program reading it sees it.
inline void CutAtNul(std::u16string& text)
{
    if (const auto nul = text.find(u'\0'); nul != std::u16string::npos)
        text.resize(nul);
}

} // namespace Quenmark::Platform::WineRegistryText
