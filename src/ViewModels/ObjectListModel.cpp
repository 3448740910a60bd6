#include "ViewModels/ObjectListModel.h"

namespace Quenmark {

ObjectListModel::ObjectListModel(QByteArray roleName, QObject* parent)
    : QAbstractListModel(parent), m_roleName(std::move(roleName))
{
}

int ObjectListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant ObjectListModel::data(const QModelIndex& index, int role) const
{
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

} // namespace Quenmark
