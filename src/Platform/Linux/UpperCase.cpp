/*
 * Upper-cases UTF-16 code units one at a time. ASCII letters are shifted down by 0x20; other units
 * are tried in turn against shifted ranges, a switch of single pairs, and a table of ranges where
 * capitals and small letters alternate. UpperCaseInPlace applies UpperCaseUnit to each unit, so
 * the length never changes, and any unit that no rule matches, a surrogate half included, stays as
 * it is.
 */
#include "Platform/Linux/UpperCase.h"

namespace Quenmark::Platform {

namespace {

// Ranges where upper and lower case letters alternate: the even unit is the capital when
// evenIsUpper, otherwise the odd one.
struct AlternatingRange {
    char16_t first;
    char16_t last;
    bool evenIsUpper;
};

constexpr AlternatingRange Alternating[] = {
    {0x0100, 0x012F, true},  {0x0132, 0x0137, true}, {0x0139, 0x0148, false}, {0x014A, 0x0177, true},
    {0x0179, 0x017E, false}, {0x03D8, 0x03EF, true}, {0x0460, 0x0481, true},  {0x048A, 0x04BF, true},
    {0x04C1, 0x04CE, false}, {0x04D0, 0x052F, true},
};

char16_t UpperCaseOutsideAscii(char16_t u)
{
    // These ranges are shifted by a fixed 0x20, for example 0x00E0 becomes 0x00C0; the excluded
    // 0x00F7 and 0x03C2 are handled elsewhere or left alone.
    if ((u >= 0x00E0 && u <= 0x00FE && u != 0x00F7) || (u >= 0x03B1 && u <= 0x03CB && u != 0x03C2)
        || (u >= 0x0430 && u <= 0x044F) || (u >= 0xFF41 && u <= 0xFF5A))
        return static_cast<char16_t>(u - 0x20);
    if (u >= 0x0450 && u <= 0x045F)
        return static_cast<char16_t>(u - 0x50);
    switch (u) {
    case 0x00B5: return 0x039C; // micro sign -> capital mu
    case 0x00FF: return 0x0178;
    case 0x0131: return u'I';   // dotless i
    case 0x017F: return u'S';   // long s
    case 0x03C2: return 0x03A3; // final sigma
    case 0x03AC: return 0x0386;
    case 0x03AD: return 0x0388;
    case 0x03AE: return 0x0389;
    case 0x03AF: return 0x038A;
    case 0x03CC: return 0x038C;
    case 0x03CD: return 0x038E;
    case 0x03CE: return 0x038F;
    case 0x04CF: return 0x04C0;
    default: break;
    }
    for (const AlternatingRange& range : Alternating) {
        if (u < range.first || u > range.last)
            continue;
        const bool isEven = (u % 2) == 0;
        // For example, 0x0101 is odd and lies in {0x0100, 0x012F, true}, so it becomes 0x0100,
        // while 0x0100 is even there and is returned unchanged. Only the first range that contains
        // the unit decides.
        return isEven == range.evenIsUpper ? u : static_cast<char16_t>(u - 1);
    }
    return u;
}

} // namespace

char16_t UpperCaseUnit(char16_t unit)
{
    if (unit < 0x80)
        return (unit >= u'a' && unit <= u'z') ? static_cast<char16_t>(unit - 0x20) : unit;
    return UpperCaseOutsideAscii(unit);
}

void UpperCaseInPlace(std::u16string& text)
{
    for (char16_t& unit : text)
        unit = UpperCaseUnit(unit);
}

} // namespace Quenmark::Platform
