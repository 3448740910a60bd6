#include "Services/Description/DescriptionFormatter.h"

#include "Services/Common/Blank.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace Quenmark {

namespace {

// Letters and decimal digits end a word; everything else (spaces, punctuation, apostrophes,
// symbols, marks, letter-like numbers, surrogate halves) is a boundary.
bool IsWordCharacter(QChar c)
{
    switch (c.category()) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
        return true;
    default:
        return false;
    }
}

// The names worth looking for: not blank, each once (first occurrence kept), longest first, names
// of equal length in the order they came. Grouped by their first code unit, each group in that
// order, so that a position is only compared with the names that can start there; the first name
// of the group that matches is the first of all the candidates that matches.
QHash<char16_t, QList<QString>> CandidatesByFirstUnit(const QList<QString>& names)
{
    QList<QString> candidates;
    QSet<QString> seen;
    for (const QString& name : names) {
        if (Blank::IsBlank(name) || seen.contains(name))
            continue;
        seen.insert(name);
        candidates.append(name);
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QHash<char16_t, QList<QString>> groups;
    for (const QString& name : std::as_const(candidates))
        groups[name.front().unicode()].append(name);
    return groups;
}

} // namespace

QList<DescriptionPart> DescriptionFormatter::Format(const std::optional<QString>& text, const QList<QString>& names)
{
    QList<DescriptionPart> parts;
    if (!text || text->isEmpty())
        return parts;
    const QString& description = *text;
    const QHash<char16_t, QList<QString>> candidates = CandidatesByFirstUnit(names);

    qsizetype start = 0; // of the plain text not yet emitted
    qsizetype position = 0;
    while (position < description.size()) {
        // Inside a word nothing can match; elsewhere only names that begin with this code unit.
        const auto group = position > 0 && IsWordCharacter(description[position - 1])
                               ? candidates.cend()
                               : candidates.constFind(description[position].unicode());
        const QString* match = nullptr;
        if (group != candidates.cend()) {
            for (const QString& name : *group) {
                if (IsWholeMatchAt(description, position, name)) {
                    match = &name;
                    break;
                }
            }
        }
        if (!match) {
            ++position;
            continue;
        }
        if (start < position)
            parts.append({description.sliced(start, position - start), false});
        parts.append({KeepTheTogether(*match), true});
        position += match->size();
        start = position;
    }
    if (start < description.size())
        parts.append({description.sliced(start), false});
    return parts;
}

bool DescriptionFormatter::IsWholeMatchAt(QStringView text, qsizetype position, QStringView name)
{
    if (position < 0 || name.isEmpty() || name.size() > text.size() - position)
        return false;
    if (text.sliced(position, name.size()) != name)
        return false;
    if (position > 0 && IsWordCharacter(text[position - 1]))
        return false;
    const qsizetype end = position + name.size();
    return end == text.size() || !IsWordCharacter(text[end]);
}

QString DescriptionFormatter::KeepTheTogether(const QString& name)
{
    if (name.size() < 4 || !name.startsWith(u"The "))
        return name;
    QString kept = name;
    kept[3] = QChar(0x00A0);
    return kept;
}

} // namespace Quenmark
