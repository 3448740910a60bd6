#pragma once

// What the window's own accessibility interfaces share about a Qt Quick item.

#include <QObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRect>

namespace Quenmark::ItemReaders {

// The item's `Accessible` attached object, looked up by class name: Qt Quick's type is private. It is
// a child of its item once QML has used the attached property; an item that has one is an item
// readers see, as in Qt's own tree.
inline QObject* AttachedOf(const QQuickItem* item)
{
    if (item == nullptr)
        return nullptr;
    for (QObject* child : item->children())
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0)
            return child;
    return nullptr;
}

// The item's rectangle on the screen; empty while it has no window.
inline QRect ScreenRect(const QQuickItem* item)
{
    if (item == nullptr || item->window() == nullptr)
        return {};
    const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const QPoint origin = item->window()->mapToGlobal(scene.topLeft().toPoint());
    return QRect(origin, scene.size().toSize());
}

} // namespace Quenmark::ItemReaders
