#pragma once

#include <QAccessibleObject>
#include <QPointer>
#include <QQuickItem>

namespace Quenmark {

// The product table as a screen reader needs it: a table of the rows the list has made (a row not
// made has no cells to read) and the columns of its header, each cell tied to its row and column
// and its column's header cell. Qt Quick 6.4 gives a QML table no table structure (rows and columns
// -1), so these interfaces take the place of Qt's for a table (`Accessible.role: Accessible.Table`),
// its column headers (`Accessible.ColumnHeader`) and its cells (`Accessible.Cell`). A row is what
// readers see around a row's cells (the list's delegate, a group), its cells in column order.
//
// Below any such item the tree is Qt's: the accessible items below it, found as Qt finds them. The
// table's own children are its header cells, then its rows, then the rest (its scroll bars).
class ItemAccessible : public QAccessibleObject {
public:
    explicit ItemAccessible(QQuickItem* item);

    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QWindow* window() const override;
    QRect rect() const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;

protected:
    QQuickItem* item() const { return m_item.data(); }
    virtual QList<QQuickItem*> childItems() const;

private:
    QPointer<QQuickItem> m_item;
};

// Puts these interfaces in place of Qt's for tables, their cells and header cells, and for
// a modal dialog (an item with `Accessible.role: Accessible.Dialog` and a QML property
// `readerModal`). Called once at start, with InstallControlAccessible().
void InstallTableAccessible();

} // namespace Quenmark
