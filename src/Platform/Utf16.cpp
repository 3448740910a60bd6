/*
 * Converts text between UTF-16 and UTF-8 by hand. ToUtf8 joins each well-formed surrogate pair
 * into one code point and passes every code point to AppendCodePoint, which writes one to four
 * bytes. AppendUtf16 decodes each UTF-8 sequence, checks its continuation bytes and its range, and
 * writes one unit or a surrogate pair. Malformed input in either direction becomes U+FFFD, never
 * an error.
 */
#include "Platform/Utf16.h"

#include <cstdint>

namespace Quenmark::Platform {

namespace {

constexpr char32_t Replacement = 0xFFFD;

// Every caller passes at most U+10FFFF, so four bytes always suffice. Example: U+00E9 gives 0xC3
// 0xA9.
void AppendCodePoint(char32_t c, std::string& out)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

} // namespace

std::string ToUtf8(std::u16string_view text)
{
    std::string out;
    // One byte per unit is only the lower bound; non-ASCII text grows past it.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (IsHighSurrogate(u) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
            AppendCodePoint(0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00), out);
            ++i;
        } else if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
            AppendCodePoint(Replacement, out);
        } else {
            AppendCodePoint(u, out);
        }
    }
    return out;
}

void AppendUtf16(std::string_view utf8, std::u16string& out)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p < end) {
        const std::uint8_t lead = *p;
        if (lead < 0x80) {
            out += static_cast<char16_t>(lead);
            ++p;
            continue;
        }
        // A stray continuation byte or a lead of 0xF8 or more leaves length at 0 and so fails the
        // check below.
        int length = 0;
        char32_t c = 0;
        char32_t minimum = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2, c = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, c = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, c = lead & 0x07, minimum = 0x10000;
        }
        int taken = 1;
        bool valid = length != 0 && end - p >= length;
        for (; valid && taken < length; ++taken) {
            if ((p[taken] & 0xC0) != 0x80)
                valid = false;
            else
                c = (c << 6) | (p[taken] & 0x3F);
        }
        // Overlong forms, surrogates and values beyond U+10FFFF are not characters.
        if (!valid || c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out += static_cast<char16_t>(Replacement);
            ++p; // resynchronise on the next byte
            continue;
        }
        // Example: U+1F600 less 0x10000 is 0xF600, written as 0xD83D then 0xDE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        p += length;
    }
}

} // namespace Quenmark::Platform
