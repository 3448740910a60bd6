#include "VersionCompare.h"

#include <limits>

namespace Quenmark {

namespace {

// Parses an already trimmed piece as [+|-]digits. Anything else, including a value outside the
// int32 range, reads as 0. Leading zeros are allowed, so the number of digits is unbounded: the
// magnitude is accumulated in 64 bits and stops growing once it is out of range.
std::int32_t ParseField(QStringView piece)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < piece.size() && (piece[i] == u'+' || piece[i] == u'-')) {
        negative = piece[i] == u'-';
        ++i;
    }
    if (i == piece.size())
        return 0; // empty, or a sign alone

    constexpr std::int64_t max = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t limit = max + 1; // magnitude of the int32 minimum
    std::int64_t magnitude = 0;
    for (; i < piece.size(); ++i) {
        const char16_t c = piece[i].unicode();
        if (c < u'0' || c > u'9')
            return 0;
        if (magnitude <= limit)
            magnitude = magnitude * 10 + (c - u'0');
    }
    if (negative)
        return magnitude <= limit ? static_cast<std::int32_t>(-magnitude) : 0;
    return magnitude <= max ? static_cast<std::int32_t>(magnitude) : 0;
}

} // namespace

std::int32_t VersionCompare::Field(std::optional<QStringView> text, int index)
{
    if (!text || text->isEmpty() || index < 0)
        return 0;

    QStringView rest = *text;
    for (int skipped = 0; skipped < index; ++skipped) {
        const qsizetype dot = rest.indexOf(u'.');
        if (dot < 0)
            return 0;
        rest = rest.sliced(dot + 1);
    }
    if (const qsizetype dot = rest.indexOf(u'.'); dot >= 0)
        rest = rest.first(dot);

    // White space per UTF-16 code unit, Unicode's definition (QChar::isSpace), not just ASCII.
    qsizetype begin = 0;
    qsizetype end = rest.size();
    while (begin < end && rest[begin].isSpace())
        ++begin;
    while (end > begin && rest[end - 1].isSpace())
        --end;
    return ParseField(rest.sliced(begin, end - begin));
}

int VersionCompare::Compare(std::optional<QStringView> a, std::optional<QStringView> b)
{
    for (int index = 0; index < 4; ++index) {
        const std::int32_t left = Field(a, index);
        const std::int32_t right = Field(b, index);
        if (left != right)
            return left > right ? 1 : -1;
    }
    return 0;
}

} // namespace Quenmark
