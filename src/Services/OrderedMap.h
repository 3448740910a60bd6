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
        auto found = m_index.constFind(key);
        if (found != m_index.constEnd()) {
            V& slot = m_entries[static_cast<size_t>(*found)].second;
            slot = std::move(value);
            return slot;
        }
        m_index.insert(key, static_cast<qsizetype>(m_entries.size()));
        m_entries.emplace_back(key, std::move(value));
        return m_entries.back().second;
    }

    const V* Find(const QString& key) const
    {
        auto found = m_index.constFind(key);
        return found == m_index.constEnd() ? nullptr : &m_entries[static_cast<size_t>(*found)].second;
    }
    bool Contains(const QString& key) const { return m_index.contains(key); }

    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }
    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    void reserve(size_t n)
    {
        m_entries.reserve(n);
        m_index.reserve(static_cast<qsizetype>(n));
    }

    bool operator==(const OrderedMap& other) const { return m_entries == other.m_entries; }

private:
    std::vector<Entry> m_entries;
    QHash<QString, qsizetype> m_index;
};

} // namespace Quenmark
