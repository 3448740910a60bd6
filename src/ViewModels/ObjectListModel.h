#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace Quenmark {

// A list of view-model objects for the window's item views. It has one role, which returns the
// object itself; delegates bind to that object's own properties. The list does not own its
// objects: their owner (the main view model) decides how long they live.
//
// Changes come as Qt's item views expect them from a model: Clear() is one reset,
// Append() one insertion of one row. Assign() turns the list into another one with the fewest
// changes a view can follow without rebuilding what stays: removals, moves, insertions, and a
// data change for an object that takes the place of another with the same key (a rebuilt row of
// the same product). Views keep the delegates of everything that stays.
class ObjectListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Lists belong to their view model.")
    Q_PROPERTY(int Count READ Count NOTIFY countChanged)

public:
    ObjectListModel(QByteArray roleName, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int Count() const { return int(m_items.size()); }
    Q_INVOKABLE QObject* At(int index) const;
    template <typename T>
    T* ItemAt(int index) const
    {
        return qobject_cast<T*>(At(index));
    }
    const QList<QObject*>& Items() const { return m_items; }

    void Clear();
    void Append(QObject* item);
    // What identifies an item across Assign() calls; none: the object itself.
    using KeyOf = std::function<QString(const QObject*)>;
    void Assign(const QList<QObject*>& items, const KeyOf& keyOf = {});
    // The owner is about to delete `item`, which is no longer in the list (or never was): views
    // let go of anything they keep for it (a card kept for when a filter brings it back).
    void Retire(QObject* item) { emit itemRetired(item); }

    static constexpr int ObjectRole = Qt::UserRole + 1;

signals:
    void countChanged();
    void itemRetired(QObject* item);

private:
    QByteArray m_roleName;
    QList<QObject*> m_items;
};

} // namespace Quenmark
