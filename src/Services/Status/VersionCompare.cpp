#include "Services/Status/VersionCompare.h"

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

// Trims one field's piece (Unicode white space per UTF-16 code unit, QChar::isSpace) and reads it.
std::int32_t ReadPiece(QStringView piece)
{
    qsizetype begin = 0;
    qsizetype end = piece.size();
    while (begin < end && piece[begin].isSpace())
        ++begin;
    while (end > begin && piece[end - 1].isSpace())
        --end;
    return ParseField(piece.sliced(begin, end - begin));
}

// Reads the fields of one text from left to right, so that comparing two texts touches each
// character once instead of rescanning from the start for every field. Yields what Field yields
// for the indices 0, 1, 2, ... in turn.
class FieldCursor {
public:
    explicit FieldCursor(std::optional<QStringView> text)
        : m_text(text.value_or(QStringView()))
    {
    }

    std::int32_t Next()
    {
        if (m_exhausted)
            return 0;
        qsizetype stop = m_pos;
        while (stop < m_text.size() && m_text[stop] != u'.')
            ++stop;
        const std::int32_t value = ReadPiece(m_text.sliced(m_pos, stop - m_pos));
        if (stop == m_text.size())
            m_exhausted = true; // no full stop left: every later field is missing
        else
            m_pos = stop + 1;
        return value;
    }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
    bool m_exhausted = false;
};

} // namespace

std::int32_t VersionCompare::Field(std::optional<QStringView> text, int index)
{
    if (!text || text->isEmpty() || index < 0)
        return 0;

    // One pass instead of repeated searches: skip `index` full stops, then stop at the next one.
    // Versions are short, and a plain loop beats the library's vectorised search on them.
    const QStringView all = *text;
    const qsizetype size = all.size();
    qsizetype start = 0;
    for (int skipped = 0; skipped < index; ++skipped) {
        while (start < size && all[start] != u'.')
            ++start;
        if (start == size)
            return 0; // fewer fields than asked for
        ++start;      // past the full stop
    }
    qsizetype stop = start;
    while (stop < size && all[stop] != u'.')
        ++stop;
    return ReadPiece(all.sliced(start, stop - start));
}

int VersionCompare::Compare(std::optional<QStringView> a, std::optional<QStringView> b)
{
    FieldCursor left(a);
    FieldCursor right(b);
    for (int index = 0; index < 4; ++index) {
        const std::int32_t x = left.Next();
        const std::int32_t y = right.Next();
        if (x != y)
            return x > y ? 1 : -1;
    }
    return 0;
}

} // namespace Quenmark
