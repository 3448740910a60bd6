/*
 * Decodes the text forms of Wine registry files into UTF-16 and expands environment references.
 * AppendUnescaped resolves backslash escapes and passes the plain UTF-8 runs to AppendUtf16.
 * AppendHexUnits pairs hex bytes into little-endian code units. ExpandEnvironment replaces %NAME%
 * from the process environment and stays under a length cap. The three keep no shared state: each
 * only appends to, or returns, its own string.
 */
#include "Platform/Linux/WineRegistryText.h"

#include "Platform/Utf16.h"

#include <algorithm>
#include <cstdlib>

namespace Quenmark::Platform::WineRegistryText {

namespace {

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

} // namespace

void AppendUnescaped(std::string_view raw, std::u16string& out)
{
    std::size_t i = 0;
    while (i < raw.size()) {
        // Copy the run of plain bytes in one go (they are UTF-8).
        std::size_t runEnd = raw.find('\\', i);
        if (runEnd == std::string_view::npos)
            runEnd = raw.size();
        if (runEnd > i) {
            AppendUtf16(raw.substr(i, runEnd - i), out);
            i = runEnd;
            continue;
        }
        // raw[i] is a backslash.
        if (++i >= raw.size()) {
            out += u'\\';
            break;
        }
        const char c = raw[i++];
        switch (c) {
        case 'a': out += u'\a'; break;
        case 'b': out += u'\b'; break;
        case 'e': out += u'\x1B'; break;
        case 'f': out += u'\f'; break;
        case 'n': out += u'\n'; break;
        case 'r': out += u'\r'; break;
        case 't': out += u'\t'; break;
        case 'v': out += u'\v'; break;
        case 'x': {
            unsigned unit = 0;
            int digits = 0;
            // At most four hex digits, so the result is one code unit: \x263A gives U+263A, and
            // \x263A5 gives U+263A followed by '5'. A bare \x with no digits gives 'x'.
            for (; digits < 4 && i < raw.size() && HexDigitValue(raw[i]) >= 0; ++digits)
                unit = unit * 16 + static_cast<unsigned>(HexDigitValue(raw[i++]));
            out += digits == 0 ? u'x' : static_cast<char16_t>(unit);
            break;
        }
        default:
            if (IsOctal(c)) {
                unsigned unit = static_cast<unsigned>(c - '0');
                // Up to three octal digits: \101 gives 65 ('A') and \777 gives 511, which still
                // fits a char16_t. \8 is not octal and falls through to the ASCII branch, giving
                // '8'.
                for (int digits = 1; digits < 3 && i < raw.size() && IsOctal(raw[i]); ++digits)
                    unit = unit * 8 + static_cast<unsigned>(raw[i++] - '0');
                out += static_cast<char16_t>(unit);
            } else if (static_cast<unsigned char>(c) < 0x80) {
                out += static_cast<char16_t>(c);
            } else {
                // Stepping back puts i on the non-ASCII byte, which is not a backslash, so the
                // next pass decodes it as the start of a UTF-8 run; the backslash before it is
                // dropped.
                --i; // an escaped non-ASCII character: let the UTF-8 run take it whole
            }
            break;
        }
    }
}

bool AppendHexUnits(std::string_view raw, std::u16string& out)
{
    int pending = -1; // low byte of a unit waiting for its high byte
    std::size_t i = 0;
    while (i < raw.size()) {
        const char c = raw[i];
        // Separators are skipped wherever they appear, so a wrapped list such as "41,\" newline "
        // 00" reads like "41,00".
        if (c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\\') {
            ++i;
            continue;
        }
        const int high = HexDigitValue(c);
        if (high < 0)
            return false;
        int byte = high;
        ++i;
        // A lone hex digit also counts as a byte: "4,0" gives the bytes 0x04 and 0x00.
        if (i < raw.size() && HexDigitValue(raw[i]) >= 0)
            byte = byte * 16 + HexDigitValue(raw[i++]);
        if (i < raw.size() && HexDigitValue(raw[i]) >= 0)
            return false; // three digits in a row: not a byte list
        if (pending < 0) {
            pending = byte;
        } else {
            // Low byte first: the bytes 3a,26 give unit 0x263A.
            out += static_cast<char16_t>(pending | (byte << 8));
            pending = -1;
        }
    }
    // An odd byte left in pending is not appended.
    return true;
}

std::u16string ExpandEnvironment(std::u16string_view text)
{
    // The text with its NUL fits; each step checks before it appends, so that a huge result is
    // never built.
    constexpr std::size_t MaxLength = MaxExpandedUnits - 1;
    std::u16string out;
    out.reserve(std::min(text.size(), MaxLength));
    const auto append = [&out](std::u16string_view piece) {
        // Written as a subtraction so the check cannot overflow; out.size() never exceeds
        // MaxLength.
        if (piece.size() > MaxLength - out.size())
            return false;
        out.append(piece);
        return true;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t open = text.find(u'%', i);
        if (open == std::u16string_view::npos) {
            if (!append(text.substr(i)))
                return std::u16string(text);
            break;
        }
        const std::size_t close = text.find(u'%', open + 1);
        // With no closing %, the rest of the text, including the lone %, is copied unchanged.
        if (close == std::u16string_view::npos) {
            if (!append(text.substr(i)))
                return std::u16string(text);
            break;
        }
        const std::u16string_view name = text.substr(open + 1, close - open - 1);
        // An empty name (%%) is never looked up, so %% stays as two percent signs.
        const char* value = name.empty() ? nullptr : std::getenv(ToUtf8(name).c_str());
        const bool fits = append(text.substr(i, open - i))
                          && (value ? append(ToUtf16(value)) : append(text.substr(open, close - open + 1)));
        if (!fits)
            return std::u16string(text);
        // Scanning resumes after the closing %, so a substituted value is never scanned for %
        // again.
        i = close + 1;
    }
    return out;
}

} // namespace Quenmark::Platform::WineRegistryText
