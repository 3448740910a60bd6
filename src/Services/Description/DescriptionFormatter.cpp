#include "Services/Description/DescriptionFormatter.h"

#include "Services/Description/DescriptionNameMatcher.h"

#include <array>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Quenmark {

namespace {

// The one piece of state behind Format: the matchers of the last two lists of names it was given,
// so that the automaton is built once per catalog rather than once per card (a refresh briefly
// formats against the old and the new list). A matcher is a function of its list's content alone
// and is never changed after it is built, so taking it from here or building it afresh gives the
// same parts. Lists are compared by content; the rows all pass the one list that the main view
// model keeps, and a list compared with a copy of itself that shares its storage costs nothing.
class MatcherCache {
public:
    std::shared_ptr<const DescriptionNameMatcher> For(const QList<QString>& names)
    {
        {
            const std::lock_guard lock(m_mutex);
            if (auto found = Find(names))
                return found;
        }
        // One build at a time: threads asking for the same new list wait for the first one's
        // result instead of each holding an automaton of their own, while lists already here are
        // still served.
        const std::lock_guard building(m_buildMutex);
        {
            const std::lock_guard lock(m_mutex);
            if (auto found = Find(names))
                return found;
        }
        auto matcher = std::make_shared<const DescriptionNameMatcher>(names);
        const std::lock_guard lock(m_mutex);
        m_entries[1] = std::move(m_entries[0]);
        m_entries[0] = {names, matcher};
        return matcher;
    }

private:
    struct Entry {
        QList<QString> Names; // shares the caller's list, so the same list compares at once
        std::shared_ptr<const DescriptionNameMatcher> Matcher;
    };

    // Under m_mutex. A hit moves to the front, so the list in use is the last to be dropped, and
    // keeps the caller's list in place of an equal one: a refresh makes a new list with the same
    // names, and only its first call should have to compare them one by one.
    std::shared_ptr<const DescriptionNameMatcher> Find(const QList<QString>& names)
    {
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].Matcher && m_entries[i].Names == names) {
                if (m_entries[i].Names.constData() != names.constData())
                    m_entries[i].Names = names;
                if (i != 0)
                    std::swap(m_entries[0], m_entries[i]);
                return m_entries[0].Matcher;
            }
        }
        return nullptr;
    }

    std::mutex m_mutex; // guards m_entries
    std::mutex m_buildMutex;
    std::array<Entry, 2> m_entries;
};

MatcherCache& Matchers()
{
    static MatcherCache cache;
    return cache;
}

} // namespace

QList<DescriptionPart> DescriptionFormatter::Format(const std::optional<QString>& text, const QList<QString>& names)
{
    QList<DescriptionPart> parts;
    if (!text || text->isEmpty())
        return parts;
    const QString& description = *text;
    const std::shared_ptr<const DescriptionNameMatcher> matcher = Matchers().For(names);
    if (matcher->IsEmpty()) {
        parts.append({description, false});
        return parts;
    }
    const std::vector<DescriptionNameMatcher::Match> matches = matcher->MatchesBackwards(description);

    // Left to right: a mention inside one already taken is not a mention.
    qsizetype start = 0; // of the plain text not yet emitted
    for (auto match = matches.crbegin(); match != matches.crend(); ++match) {
        if (match->Position < start)
            continue;
        if (start < match->Position)
            parts.append({description.sliced(start, match->Position - start), false});
        parts.append({KeepTheTogether(description.sliced(match->Position, match->Length)), true});
        start = match->Position + match->Length;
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
    if (position > 0 && DescriptionNameMatcher::IsWordCharacter(text[position - 1]))
        return false;
    const qsizetype end = position + name.size();
    return end == text.size() || !DescriptionNameMatcher::IsWordCharacter(text[end]);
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
