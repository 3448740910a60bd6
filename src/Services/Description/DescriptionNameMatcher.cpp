#include "Services/Description/DescriptionNameMatcher.h"

#include "Services/Common/Blank.h"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>
#include <utility>

namespace Quenmark {

namespace {

constexpr std::uint32_t None = 0;
constexpr std::uint32_t BoundaryRoot = 1;

// A name still being laid into the trie: where its next code unit is (reading backwards) and how
// many are left, the node its reversed ending has reached, and that next code unit. Holding the
// place here, not the name's index, saves a look-up in the list per level.
struct Entry {
    const char16_t* Next;
    std::uint32_t Left;
    std::uint32_t Node;
    char16_t Symbol;
};

bool BySymbol(const Entry& a, const Entry& b) { return a.Symbol < b.Symbol; }

// Orders the names below one node by their next code unit. The order among equal code units does
// not matter: they all go to the same child. Large groups go through two counting passes, so that
// names sharing long endings cost linear time per level, not a comparison sort each.
void SortBySymbol(Entry* first, Entry* last, std::vector<Entry>& scratch)
{
    const std::size_t size = std::size_t(last - first);
    if (size < 2 || std::is_sorted(first, last, BySymbol))
        return;
    if (size <= 256) {
        std::sort(first, last, BySymbol);
        return;
    }
    if (scratch.size() < size)
        scratch.resize(size);
    for (const int shift : {0, 8}) {
        std::array<std::size_t, 257> start{};
        for (const Entry* e = first; e != last; ++e)
            ++start[((e->Symbol >> shift) & 0xFF) + 1];
        if (std::find(start.cbegin(), start.cend(), size) != start.cend())
            continue; // one digit for all: nothing to reorder
        for (std::size_t d = 1; d < start.size(); ++d)
            start[d] += start[d - 1];
        for (const Entry* e = first; e != last; ++e)
            scratch[start[(e->Symbol >> shift) & 0xFF]++] = *e;
        std::copy(scratch.cbegin(), scratch.cbegin() + std::ptrdiff_t(size), first);
    }
}

template <typename T>
std::size_t HeapBytes(const std::vector<T>& v)
{
    return v.capacity() * sizeof(T);
}

} // namespace

DescriptionNameMatcher::DescriptionNameMatcher(const QList<QString>& names)
{
    std::uint64_t codeUnits = 0;
    for (const QString& name : names)
        if (!Blank::IsBlank(name))
            codeUnits += std::uint64_t(name.size());
    // Node indices are 32 bits: one node per code unit plus the two fixed ones must fit.
    if (codeUnits > std::numeric_limits<std::uint32_t>::max() - 3u)
        throw std::length_error("product names too long to match");
    m_isEmpty = codeUnits == 0;
    Build(names, std::size_t(codeUnits));
    ShrinkIfMostlyUnused();
    Link();
}

// The trie of the reversed names, one level (depth) at a time. The names below each node are kept
// together in node order; ordering each group by its next code unit makes the new children of a
// node consecutive and sorted, and numbers the nodes level by level.
void DescriptionNameMatcher::Build(const QList<QString>& names, std::size_t codeUnits)
{
    m_symbol.reserve(codeUnits + 2);
    m_longest.reserve(codeUnits + 2);
    m_firstChild.reserve(codeUnits + 3);
    m_symbol = {0, 0};
    m_longest = {0, 0};
    m_firstChild = {BoundaryRoot, 0};

    std::vector<Entry> active;
    for (const QString& name : names) {
        if (Blank::IsBlank(name))
            continue;
        const auto* data = reinterpret_cast<const char16_t*>(name.constData());
        active.push_back({data + name.size() - 1, std::uint32_t(name.size()), BoundaryRoot, 0});
    }
    std::vector<Entry> scratch;

    std::uint32_t levelStart = BoundaryRoot;
    std::uint32_t levelEnd = BoundaryRoot + 1;
    for (std::uint32_t depth = 1; !active.empty(); ++depth) { // of the nodes this round makes
        for (Entry& e : active)
            e.Symbol = *e.Next;
        for (std::size_t from = 0; from < active.size();) {
            std::size_t to = from + 1;
            while (to < active.size() && active[to].Node == active[from].Node)
                ++to;
            SortBySymbol(active.data() + from, active.data() + to, scratch);
            from = to;
        }

        std::uint32_t nextParent = levelStart; // the first node of this level whose children are not placed
        std::uint32_t node = None;
        Entry last{nullptr, 0, None, 0}; // no entry is below None
        std::size_t kept = 0; // entries still going deeper are moved to the front
        for (std::size_t i = 0; i < active.size(); ++i) {
            const Entry e = active[i];
            if (e.Node != last.Node || e.Symbol != last.Symbol) {
                last = e;
                node = std::uint32_t(m_symbol.size());
                while (nextParent <= e.Node)
                    m_firstChild[nextParent++] = node;
                m_symbol.push_back(e.Symbol);
                m_longest.push_back(0);
                m_firstChild.push_back(0);
            }
            if (e.Left == 1)
                m_longest[node] = depth; // a name ends here (a name listed twice ends here twice)
            else
                active[kept++] = {e.Next - 1, e.Left - 1, node, 0};
        }
        active.resize(kept);
        const std::uint32_t count = std::uint32_t(m_symbol.size());
        while (nextParent < levelEnd)
            m_firstChild[nextParent++] = count;
        levelStart = levelEnd;
        levelEnd = count;
    }
    const std::uint32_t count = std::uint32_t(m_symbol.size());
    for (std::uint32_t n = levelStart; n < count; ++n)
        m_firstChild[n] = count;
    m_firstChild.push_back(count);
}

// Room was reserved for one node per code unit; names that share their endings need far fewer.
void DescriptionNameMatcher::ShrinkIfMostlyUnused()
{
    if (m_symbol.size() < m_symbol.capacity() / 4 * 3) {
        m_symbol.shrink_to_fit();
        m_longest.shrink_to_fit();
        m_firstChild.shrink_to_fit();
    }
}

// Fall-backs (the node of the longest proper suffix in the trie) and, for every node, the longest
// name on its fall-back chain; in level order, so what a node needs is ready.
void DescriptionNameMatcher::Link()
{
    const std::uint32_t count = std::uint32_t(m_symbol.size());
    m_fallback.assign(count, None);
    std::uint32_t parent = BoundaryRoot;
    for (std::uint32_t n = BoundaryRoot + 1; n < count; ++n) {
        while (m_firstChild[parent + 1] <= n)
            ++parent;
        const char16_t symbol = m_symbol[n];
        std::uint32_t target = None;
        for (std::uint32_t f = m_fallback[parent];; f = m_fallback[f]) {
            if (f == None) {
                target = IsWordCharacter(QChar(symbol)) ? None : BoundaryRoot;
                break;
            }
            if (const std::uint32_t child = Child(f, symbol); child != None) {
                target = child;
                break;
            }
        }
        m_fallback[n] = target;
        if (m_longest[n] == 0)
            m_longest[n] = m_longest[target];
    }
}

// The child of `node` (not None) reached by `symbol`, or None.
std::uint32_t DescriptionNameMatcher::Child(std::uint32_t node, char16_t symbol) const
{
    const auto first = m_symbol.cbegin() + std::ptrdiff_t(m_firstChild[node]);
    const auto last = m_symbol.cbegin() + std::ptrdiff_t(m_firstChild[node + 1]);
    const auto found = std::lower_bound(first, last, symbol);
    return found != last && *found == symbol ? std::uint32_t(found - m_symbol.cbegin()) : None;
}

// A code unit that is not a letter or digit stands for itself followed by the boundary symbol. From
// None nothing but that boundary can begin a name.
std::uint32_t DescriptionNameMatcher::Step(std::uint32_t state, char16_t symbol, bool isWord) const
{
    for (;;) {
        if (state == None)
            return isWord ? None : BoundaryRoot;
        if (const std::uint32_t child = Child(state, symbol); child != None)
            return child;
        state = m_fallback[state];
    }
}

std::vector<DescriptionNameMatcher::Match> DescriptionNameMatcher::MatchesBackwards(QStringView text) const
{
    std::vector<Match> matches;
    if (m_isEmpty || text.isEmpty())
        return matches;
    std::uint32_t state = BoundaryRoot; // the end of the text is a boundary
    bool isWord = IsWordCharacter(text.back());
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        state = Step(state, text[i].unicode(), isWord);
        const bool afterWord = i > 0 && IsWordCharacter(text[i - 1]);
        if (!afterWord && m_longest[state] != 0)
            matches.push_back({i, qsizetype(m_longest[state])});
        isWord = afterWord;
    }
    return matches;
}

std::size_t DescriptionNameMatcher::MemoryBytes() const
{
    return HeapBytes(m_firstChild) + HeapBytes(m_symbol) + HeapBytes(m_fallback) + HeapBytes(m_longest);
}

} // namespace Quenmark
