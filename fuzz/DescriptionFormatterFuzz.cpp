// Feeds arbitrary text and product names to the description formatter and checks what every
// caller relies on: no part is empty, and the parts joined give back the text, except for the
// no-break space that a name beginning with "The " carries after "The". The parts must also be
// those of the plain scan below, which tries every name at every position as the rules are
// written: the formatter gets there in one pass of an automaton over all the names, which it keeps
// for the next call with the same names.
//
// The input is read as UTF-16 code units (two bytes each, so lone surrogates occur too); U+0000
// separates the description from the names and the names from each other.

#include "Services/Description/DescriptionFormatter.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QList<QString> SplitAtNul(const std::uint8_t* data, std::size_t size)
{
    QList<QString> pieces{QString()};
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const char16_t unit = char16_t(data[i] | (data[i + 1] << 8));
        if (unit == 0)
            pieces.append(QString());
        else
            pieces.back().append(QChar(unit));
    }
    return pieces;
}

// True when `shown` is `original` as a name part may show it.
bool ShowsName(QStringView shown, QStringView original)
{
    if (shown == original)
        return true;
    return original.startsWith(u"The ") && shown.size() == original.size() && shown.startsWith(u"The\u00A0") &&
           shown.sliced(4) == original.sliced(4);
}

// Every distinct non-blank name, longest first, tried in that order at every position.
QList<Quenmark::DescriptionPart> PlainScan(const QString& text, const QList<QString>& names)
{
    using Quenmark::DescriptionFormatter;
    QList<QString> candidates;
    for (const QString& name : names)
        if (!name.trimmed().isEmpty() && !candidates.contains(name))
            candidates.append(name);
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QList<Quenmark::DescriptionPart> parts;
    qsizetype start = 0;
    qsizetype position = 0;
    while (position < text.size()) {
        const auto match = std::find_if(candidates.cbegin(), candidates.cend(), [&](const QString& name) {
            return DescriptionFormatter::IsWholeMatchAt(text, position, name);
        });
        if (match == candidates.cend()) {
            ++position;
            continue;
        }
        if (start < position)
            parts.append({text.sliced(start, position - start), false});
        parts.append({DescriptionFormatter::KeepTheTogether(*match), true});
        position += match->size();
        start = position;
    }
    if (start < text.size())
        parts.append({text.sliced(start), false});
    return parts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QList<QString> pieces = SplitAtNul(data, size);
    const QString text = pieces.takeFirst();
    const QList<Quenmark::DescriptionPart> parts = Quenmark::DescriptionFormatter::Format(text, pieces);

    qsizetype offset = 0;
    for (const Quenmark::DescriptionPart& part : parts) {
        if (part.Text.isEmpty())
            std::abort();
        if (part.Text.size() > text.size() - offset)
            std::abort();
        const QStringView original = QStringView(text).sliced(offset, part.Text.size());
        if (part.IsProductName ? !ShowsName(part.Text, original) : part.Text != original)
            std::abort();
        offset += part.Text.size();
    }
    if (offset != text.size())
        std::abort();
    if (parts != PlainScan(text, pieces))
        std::abort();
    // Again with an equal list in storage of its own: the automaton kept from the first call serves.
    if (Quenmark::DescriptionFormatter::Format(text, QList<QString>(pieces.cbegin(), pieces.cend())) != parts)
        std::abort();
    return 0;
}
