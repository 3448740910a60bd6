#include "Services/Description/DescriptionFormatter.h"

#include "Services/Common/Blank.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Quenmark {

namespace {

// Letters and decimal digits end a word; everything else (spaces, punctuation, apostrophes,
// symbols, marks, letter-like numbers, surrogate halves) is a boundary.
bool IsWordCharacter(QChar c)
{
    // ASCII without the category table, which is a call into QtCore: in ASCII only the letters
    // (Lu, Ll) and digits (Nd) are in these categories.
    if (c.unicode() < 0x80) {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
    }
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

// An Aho–Corasick automaton over the names, read backwards, that tells for every position of a
// description the longest name starting there whose end is a word boundary, in one pass over the
// description whatever the number and length of the names. It takes 40 to 110 bytes per code unit
// of the names (more for punctuation and spaces), and is built anew for every description.
//
// The end boundary is made part of what is matched: both the names and the description are read
// as UTF-16 code units with a boundary symbol before every character that is not a letter or digit
// and one at the end. A name thus matches only where the description's boundaries fall as the
// name's do, and its final boundary symbol matches only where the description's next character
// (or its end) is a boundary. Read backwards, all names that start at a position end in the same
// place of the stream, so the longest of them is the first name on the state's chain of fall-backs.
//
// Two distinct names matching at one position differ in length, so "longest" alone decides what
// the candidate order (longest first, then first occurrence) decides.
class BackwardNameMatcher {
public:
    // `names` must outlive the matcher: it keeps pointers to them. Names longer than `maxLength`
    // are left out; they cannot occur in a text of that length.
    BackwardNameMatcher(const QList<QString>& names, qsizetype maxLength)
    {
        const auto isCandidate = [maxLength](const QString& name) {
            return name.size() <= maxLength && !Blank::IsBlank(name);
        };
        std::size_t symbols = 1;
        for (const QString& name : names) {
            if (!isCandidate(name))
                continue;
            symbols += 1 + std::size_t(name.size());
            for (QChar c : name)
                symbols += IsWordCharacter(c) ? 0 : 1;
        }
        Reserve(symbols);

        AddNode(-1, 0);
        for (const QString& name : names) {
            if (!isCandidate(name))
                continue;
            qint32 node = AddChild(Root, Boundary);
            for (qsizetype i = name.size() - 1; i >= 0; --i) {
                node = AddChild(node, name[i].unicode());
                if (!IsWordCharacter(name[i]))
                    node = AddChild(node, Boundary);
            }
            if (m_longest[node] < 0) { // a name listed again keeps its first place
                m_longest[node] = qint32(m_names.size());
                m_names.push_back(&name);
            }
        }
        Link();
    }

    bool IsEmpty() const { return m_names.empty(); }
    const QString& Name(qint32 index) const { return *m_names[std::size_t(index)]; }

    // One match per position that begins a whole-word mention: the position and the index of the
    // longest name found there, in order of decreasing position.
    struct Match {
        qsizetype Position;
        qint32 Name;
    };
    std::vector<Match> MatchesBackwards(QStringView text) const
    {
        std::vector<Match> matches;
        qint32 state = Step(Root, Boundary);
        bool isWord = !text.isEmpty() && IsWordCharacter(text.back());
        for (qsizetype i = text.size() - 1; i >= 0; --i) {
            state = Step(state, text[i].unicode());
            if (!isWord)
                state = Step(state, Boundary);
            const bool startsWord = i == 0 || !IsWordCharacter(text[i - 1]);
            if (startsWord && m_longest[std::size_t(state)] >= 0)
                matches.push_back({i, m_longest[std::size_t(state)]});
            isWord = !startsWord;
        }
        return matches;
    }

private:
    // UTF-16 code units are 0 to 0xFFFF; the boundary symbol is the next value.
    static constexpr std::uint32_t Boundary = 0x10000;
    static constexpr qint32 Root = 0;

    // The edges live in one open-addressed table keyed by node and symbol, sized once for all the
    // names: far cheaper to fill than a map per node, which matters as the automaton is built anew
    // for every description. A stored key is one more than the real one, so 0 marks a free slot.
    static std::uint64_t Key(qint32 node, std::uint32_t symbol)
    {
        return ((std::uint64_t(std::uint32_t(node)) << 17) | symbol) + 1;
    }
    std::size_t Slot(std::uint64_t key) const { return std::size_t((key * 0x9E3779B97F4A7C15ull) >> m_shift); }

    void Reserve(std::size_t nodes)
    {
        int bits = 4;
        while ((std::size_t(1) << bits) < nodes + nodes / 2)
            ++bits;
        m_shift = 64 - bits;
        m_keys.assign(std::size_t(1) << bits, 0);
        m_children.resize(std::size_t(1) << bits);
        m_parent.reserve(nodes);
        m_symbol.reserve(nodes);
        m_fallback.reserve(nodes);
        m_longest.reserve(nodes);
    }

    // Until Link() runs, a node's fall-back holds its depth.
    qint32 AddNode(qint32 parent, std::uint32_t symbol)
    {
        const qint32 node = qint32(m_parent.size());
        m_parent.push_back(parent);
        m_symbol.push_back(symbol);
        m_fallback.push_back(parent < 0 ? 0 : m_fallback[std::size_t(parent)] + 1);
        m_longest.push_back(-1);
        return node;
    }

    qint32 AddChild(qint32 node, std::uint32_t symbol)
    {
        const std::uint64_t key = Key(node, symbol);
        const std::size_t mask = m_keys.size() - 1;
        for (std::size_t slot = Slot(key);; slot = (slot + 1) & mask) {
            if (m_keys[slot] == key)
                return m_children[slot];
            if (m_keys[slot] == 0) {
                m_keys[slot] = key;
                return m_children[slot] = AddNode(node, symbol);
            }
        }
    }

    // The node after `symbol` from `node`, or -1.
    qint32 Child(qint32 node, std::uint32_t symbol) const
    {
        const std::uint64_t key = Key(node, symbol);
        const std::size_t mask = m_keys.size() - 1;
        for (std::size_t slot = Slot(key);; slot = (slot + 1) & mask) {
            if (m_keys[slot] == key)
                return m_children[slot];
            if (m_keys[slot] == 0)
                return -1;
        }
    }

    qint32 Step(qint32 state, std::uint32_t symbol) const
    {
        for (;;) {
            const qint32 next = Child(state, symbol);
            if (next >= 0)
                return next;
            if (state == Root)
                return Root;
            state = m_fallback[std::size_t(state)];
        }
    }

    // Fall-backs (the longest proper suffix that is also in the trie) and, for every node, the
    // longest name on its fall-back chain; shallower nodes first, so what a node needs is ready.
    void Link()
    {
        const std::size_t count = m_parent.size();
        const qint32 maxDepth = *std::max_element(m_fallback.cbegin(), m_fallback.cend());
        std::vector<qint32> firstOfDepth(std::size_t(maxDepth) + 2, 0);
        for (const qint32 depth : m_fallback)
            ++firstOfDepth[std::size_t(depth) + 1];
        for (std::size_t d = 1; d < firstOfDepth.size(); ++d)
            firstOfDepth[d] += firstOfDepth[d - 1];
        std::vector<qint32> order(count);
        for (std::size_t node = 0; node < count; ++node)
            order[std::size_t(firstOfDepth[std::size_t(m_fallback[node])]++)] = qint32(node);

        for (const qint32 node : order) {
            const std::size_t n = std::size_t(node);
            const qint32 depth = m_fallback[n];
            qint32 fallback = Root;
            if (depth >= 2) {
                fallback = m_fallback[std::size_t(m_parent[n])];
                for (;;) {
                    const qint32 next = Child(fallback, m_symbol[n]);
                    if (next >= 0) {
                        fallback = next;
                        break;
                    }
                    if (fallback == Root)
                        break;
                    fallback = m_fallback[std::size_t(fallback)];
                }
            }
            m_fallback[n] = fallback;
            if (node != Root && m_longest[n] < 0)
                m_longest[n] = m_longest[std::size_t(fallback)];
        }
    }

    std::vector<std::uint64_t> m_keys;
    std::vector<qint32> m_children;
    int m_shift = 60;
    std::vector<qint32> m_parent;
    std::vector<std::uint32_t> m_symbol;
    std::vector<qint32> m_fallback;
    std::vector<qint32> m_longest; // the longest name ending here or on the fall-back chain, or -1
    std::vector<const QString*> m_names;
};

} // namespace

QList<DescriptionPart> DescriptionFormatter::Format(const std::optional<QString>& text, const QList<QString>& names)
{
    QList<DescriptionPart> parts;
    if (!text || text->isEmpty())
        return parts;
    const QString& description = *text;
    const BackwardNameMatcher matcher(names, description.size());
    if (matcher.IsEmpty()) {
        parts.append({description, false});
        return parts;
    }
    const std::vector<BackwardNameMatcher::Match> matches = matcher.MatchesBackwards(description);

    // Left to right: a mention inside one already taken is not a mention.
    qsizetype start = 0; // of the plain text not yet emitted
    for (auto match = matches.crbegin(); match != matches.crend(); ++match) {
        if (match->Position < start)
            continue;
        const QString& name = matcher.Name(match->Name);
        if (start < match->Position)
            parts.append({description.sliced(start, match->Position - start), false});
        parts.append({KeepTheTogether(name), true});
        start = match->Position + name.size();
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
