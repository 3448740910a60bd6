#pragma once

// The description formatter as it was before it matched all names in one pass: at every position
// that does not follow a letter or digit, it compares the names that begin with that code unit, longest
// first. Its cost grows with the text's length times the number and length of the names, which
// is why it was replaced; it stays here, self-contained, as the reference that the new formatter
// must agree with part for part (tests) and as the baseline it is measured against (bench).

#include "Services/Description/DescriptionPart.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <optional>

namespace Quenmark::Reference {

inline bool IsWordCharacter(QChar c)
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

inline bool IsWholeMatchAt(QStringView text, qsizetype position, QStringView name)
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

inline QString KeepTheTogether(const QString& name)
{
    if (name.size() < 4 || !name.startsWith(u"The "))
        return name;
    QString kept = name;
    kept[3] = QChar(0x00A0);
    return kept;
}

inline bool IsBlank(QStringView text)
{
    for (QChar c : text)
        if (!c.isSpace())
            return false;
    return true;
}

inline QHash<char16_t, QList<QString>> CandidatesByFirstUnit(const QList<QString>& names)
{
    QList<QString> candidates;
    QSet<QString> seen;
    for (const QString& name : names) {
        if (IsBlank(name) || seen.contains(name))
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

inline QList<DescriptionPart> Format(const std::optional<QString>& text, const QList<QString>& names)
{
    QList<DescriptionPart> parts;
    if (!text || text->isEmpty())
        return parts;
    const QString& description = *text;
    const QHash<char16_t, QList<QString>> candidates = CandidatesByFirstUnit(names);

    qsizetype start = 0;
    qsizetype position = 0;
    while (position < description.size()) {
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

} // namespace Quenmark::Reference
