#pragma once

#include <QHash>
#include <QString>

#include <utility>
#include <vector>

namespace Quenmark {

// A map from string keys (compared exactly, case-sensitive) to values that keeps its entries in
// the order they were first inserted. Assigning to an existing key keeps that key's place and
// replaces its value: this is how a catalog keeps the document's order of products when a key
// occurs twice.
template <typename V>
class OrderedMap {
public:
    using Entry = std::pair<QString, V>;
    using const_iterator = typename std::vector<Entry>::const_iterator;

    // Inserts or replaces; returns the stored value.
    V& InsertOrAssign(const QString& key, V value)
    {
        if (const qsizetype at = IndexOf(key); at >= 0) {
            V& slot = m_entries[static_cast<size_t>(at)].second;
            slot = std::move(value);
            return slot;
        }
        m_entries.emplace_back(key, std::move(value));
        if (!m_index.isEmpty())
            m_index.insert(key, static_cast<qsizetype>(m_entries.size() - 1));
        else if (m_entries.size() > SmallSize)
            BuildIndex();
        return m_entries.back().second;
    }

    // Removes every entry for which pred(key) holds, keeping the order of the others.
    template <typename Pred>
    void EraseIf(Pred pred)
    {
        std::erase_if(m_entries, [&pred](const Entry& entry) { return pred(entry.first); });
        m_index.clear();
        if (m_entries.size() > SmallSize)
            BuildIndex();
    }

    const V* Find(const QString& key) const
    {
        const qsizetype at = IndexOf(key);
        return at < 0 ? nullptr : &m_entries[static_cast<size_t>(at)].second;
    }

    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }
    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    void reserve(size_t n) { m_entries.reserve(n); }

    bool operator==(const OrderedMap& other) const { return m_entries == other.m_entries; }

private:
    // Most maps of a catalog hold a handful of entries ("latest" per system): those are searched
    // in place, and only larger ones (the products) carry a hash index.
    static constexpr size_t SmallSize = 8;

    qsizetype IndexOf(const QString& key) const
    {
        if (!m_index.isEmpty())
            return m_index.value(key, -1);
        for (size_t i = 0; i < m_entries.size(); ++i)
            if (m_entries[i].first == key)
                return static_cast<qsizetype>(i);
        return -1;
    }

    void BuildIndex()
    {
        m_index.reserve(static_cast<qsizetype>(m_entries.size() * 2));
        for (size_t i = 0; i < m_entries.size(); ++i)
            m_index.insert(m_entries[i].first, static_cast<qsizetype>(i));
    }

    std::vector<Entry> m_entries;
    QHash<QString, qsizetype> m_index; // empty while the map is small
};

} // namespace Quenmark
