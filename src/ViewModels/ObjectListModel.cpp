/*
 * Implements the list model as a flat list of borrowed object pointers shown under one role.
 * Assign works in three passes (removals, then same-key replacements, then moves and insertions
 * into the new order), each announced with the matching begin/end calls so views never see the
 * list half changed.
 */
#include "ViewModels/ObjectListModel.h"

#include <QHash>
#include <QSet>

namespace Quenmark {

ObjectListModel::ObjectListModel(QByteArray roleName, QObject* parent)
    : QAbstractListModel(parent), m_roleName(std::move(roleName))
{
}

int ObjectListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has children, so any valid parent gets zero.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant ObjectListModel::data(const QModelIndex& index, int role) const
{
    // Rejects an index of another model, an index out of range, or one below a parent before at()
    // is reached.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role != ObjectRole)
        return {};
    return QVariant::fromValue(m_items.at(index.row()));
}

QHash<int, QByteArray> ObjectListModel::roleNames() const
{
    return {{ObjectRole, m_roleName}};
}

QObject* ObjectListModel::At(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

void ObjectListModel::Clear()
{
    beginResetModel();
    // Read before clearing, so Count is announced as changed only when it was not already zero.
    const bool hadItems = !m_items.isEmpty();
    m_items.clear();
    endResetModel();
    if (hadItems)
        emit countChanged();
}

void ObjectListModel::Append(QObject* item)
{
    const int row = int(m_items.size());
    beginInsertRows({}, row, row);
    m_items.append(item);
    endInsertRows();
    emit countChanged();
}

void ObjectListModel::Assign(const QList<QObject*>& items, const KeyOf& keyOf)
{
    const auto key = [&](const QObject* item) {
        // Without keyOf, the key is the object's address in hex, so only the same object counts as
        // staying.
        return keyOf ? keyOf(item) : QString::number(quintptr(item), 16);
    };
    const int before = int(m_items.size());

    QHash<QString, QObject*> wanted;
    wanted.reserve(items.size());
    // When two items share one key, the later one stays in the hash and takes that key's row.
    for (QObject* item : items)
        wanted.insert(key(item), item);

    // 1. Everything whose key goes, in runs, from the end so the rows before stay where they are.
    for (int end = int(m_items.size()) - 1; end >= 0;) {
        // For example, with [A,B,C,D] and only A and D wanted: D stays, then C starts a run that
        // grows back to B, rows 1 to 2 go in one removal, and then A stays.
        if (wanted.contains(key(m_items.at(end)))) {
            --end;
            continue;
        }
        int first = end;
        while (first > 0 && !wanted.contains(key(m_items.at(first - 1))))
            --first;
        beginRemoveRows({}, first, end);
        m_items.remove(first, end - first + 1);
        endRemoveRows();
        end = first - 1;
    }

    // 2. An object in the place of another with its key: the same row, new data.
    for (int row = 0; row < m_items.size(); ++row) {
        // Every key left after pass 1 is in wanted, so each row finds its replacement here.
        QObject* replacement = wanted.value(key(m_items.at(row)));
        if (replacement != m_items.at(row)) {
            m_items[row] = replacement;
            const QModelIndex changed = index(row);
            emit dataChanged(changed, changed, {ObjectRole});
        }
    }

    // 3. Into the new order: what is already here moves up, what is new comes in runs.
    QSet<const QObject*> here(m_items.cbegin(), m_items.cend());
    for (int row = 0; row < items.size();) {
        if (row < m_items.size() && m_items.at(row) == items.at(row)) {
            ++row;
            continue;
        }
        // Searching only from row onward skips objects already placed earlier; an object found
        // further down is moved up to row in one move.
        const int from = here.contains(items.at(row)) ? int(m_items.indexOf(items.at(row), row)) : -1;
        if (from >= 0) {
            beginMoveRows({}, from, from, {}, row);
            m_items.move(from, row);
            endMoveRows();
            ++row;
            continue;
        }
        int end = row; // an object listed twice comes in again rather than being moved back
        while (end + 1 < items.size() && !here.contains(items.at(end + 1)))
            ++end;
        beginInsertRows({}, row, end);
        for (int i = row; i <= end; ++i)
            m_items.insert(i, items.at(i));
        endInsertRows();
        for (int i = row; i <= end; ++i)
            here.insert(items.at(i));
        row = end + 1;
    }
    // Replacements and moves keep the size, so only removals or insertions announce Count.
    if (before != m_items.size())
        emit countChanged();
}

} // namespace Quenmark
