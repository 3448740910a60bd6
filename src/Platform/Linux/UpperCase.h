#pragma once

// Registry key and value names match ignoring case, as Windows compares them: both sides are
// upper-cased code unit by code unit. The table covers ASCII, Latin-1, Latin Extended-A, Greek,
// Cyrillic and the full-width Latin letters, which is where names in practice differ only in case;
// other code units are compared as they are.

#include <string>
#include <string_view>

namespace Quenmark::Platform {

char16_t UpperCaseUnit(char16_t unit);

// Upper-cases text in place.
void UpperCaseInPlace(std::u16string& text);

inline std::u16string UpperCased(std::u16string_view text)
{
    std::u16string out(text);
    UpperCaseInPlace(out);
    return out;
}

} // namespace Quenmark::Platform
