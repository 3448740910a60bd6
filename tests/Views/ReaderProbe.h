#pragma once

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QObject>
#include <QQuickItem>
#include <QVariantMap>

namespace Quenmark::Testing {

// What a screen reader is handed for an item, through Qt's accessibility interfaces (what the
// AT-SPI bridge reads): its role, name and modal state, and for a table its rows, columns, header
// cells and each cell with the row and column it reports.
class ReaderProbe : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    Q_INVOKABLE QVariantMap node(QQuickItem* item) const
    {
        QAccessibleInterface* iface = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
        if (iface == nullptr)
            return {};
        return {{"role", int(iface->role())}, {"name", iface->text(QAccessible::Name)},
                {"modal", bool(iface->state().modal)}, {"hasPlace", iface->tableCellInterface() != nullptr}};
    }

    // rows, columns, headers (names), cells (rows of {name, row, column, header, inTable}), and
    // whether the tree agrees: the header cells are the table's first children, at their columns'
    // indexes (readers take a header's child index for its column), every child knows its index
    // and parent, and a cell's row is a child of the table.
    Q_INVOKABLE QVariantMap table(QQuickItem* item) const
    {
        QAccessibleInterface* iface = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
        QAccessibleTableInterface* table = iface ? iface->tableInterface() : nullptr;
        if (table == nullptr)
            return {{"rows", -1}, {"columns", -1}};
        QVariantList headers;
        QList<QAccessibleInterface*> headerCells;
        QVariantList cells;
        for (int r = 0; r < table->rowCount(); ++r) {
            QVariantList line;
            for (int c = 0; c < table->columnCount(); ++c) {
                QAccessibleInterface* cell = table->cellAt(r, c);
                QAccessibleTableCellInterface* place = cell ? cell->tableCellInterface() : nullptr;
                if (place == nullptr) {
                    line.append(QVariantMap{{"name", QVariant()}});
                    continue;
                }
                const QList<QAccessibleInterface*> header = place->columnHeaderCells();
                line.append(QVariantMap{{"name", cell->text(QAccessible::Name)},
                                        {"row", place->rowIndex()},
                                        {"column", place->columnIndex()},
                                        {"header", header.size() == 1 ? header.first()->text(QAccessible::Name) : QVariant()},
                                        {"inTable", place->table() == iface && cell->parent()
                                                    && cell->parent()->parent() == iface}});
                if (r == 0 && header.size() == 1) {
                    headers.append(header.first()->text(QAccessible::Name));
                    headerCells.append(header.first());
                }
            }
            cells.append(QVariant(line));
        }
        bool childrenPlaced = iface->childCount() >= table->columnCount() + table->rowCount();
        for (int i = 0; childrenPlaced && i < iface->childCount(); ++i) {
            QAccessibleInterface* child = iface->child(i);
            childrenPlaced = child && iface->indexOfChild(child) == i && child->parent() == iface;
            if (childrenPlaced && i < table->columnCount())
                childrenPlaced = i < headerCells.size() && child == headerCells.at(i);
        }
        return {{"rows", table->rowCount()}, {"columns", table->columnCount()}, {"headers", headers},
                {"cells", cells}, {"childrenPlaced", childrenPlaced}};
    }
};

} // namespace Quenmark::Testing
