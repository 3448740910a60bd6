#include "Views/TableAccessible.h"

#include "Views/ItemReaders.h"

#include <QAccessibleTableInterface>
#include <QMetaMethod>
#include <QQuickWindow>

#include <algorithm>

namespace Quenmark {

namespace {

using ItemReaders::AttachedOf;

QAccessible::Role RoleOf(const QQuickItem* item)
{
    const QObject* a = AttachedOf(item);
    return a ? static_cast<QAccessible::Role>(a->property("role").toInt()) : QAccessible::NoRole;
}

// The accessible items just below `item`, as Qt finds them: items that readers do not see are
// looked through.
void UnignoredChildren(const QQuickItem* item, QList<QQuickItem*>& out)
{
    for (QQuickItem* child : item->childItems()) {
        const QObject* a = AttachedOf(child);
        if (a != nullptr && !a->property("ignored").toBool())
            out.append(child);
        else
            UnignoredChildren(child, out);
    }
}

// Items of `role` below `item` in tree order, not looking inside them nor inside another table.
void ItemsOfRole(const QQuickItem* item, QAccessible::Role role, QList<QQuickItem*>& out)
{
    for (QQuickItem* child : item->childItems()) {
        const QAccessible::Role r = RoleOf(child);
        if (r == role)
            out.append(child);
        else if (r != QAccessible::Table)
            ItemsOfRole(child, role, out);
    }
}

QQuickItem* AncestorOfRole(const QQuickItem* item, QAccessible::Role role)
{
    for (QQuickItem* p = item ? item->parentItem() : nullptr; p != nullptr; p = p->parentItem())
        if (RoleOf(p) == role)
            return p;
    return nullptr;
}

// A cell's row: what readers see around it (a table row is a group of its cells and controls).
QQuickItem* RowOfCell(const QQuickItem* cell)
{
    for (QQuickItem* p = cell ? cell->parentItem() : nullptr; p != nullptr; p = p->parentItem())
        if (AttachedOf(p) != nullptr)
            return RoleOf(p) == QAccessible::Table ? nullptr : p;
    return nullptr;
}

bool IsIgnored(const QQuickItem* item)
{
    const QObject* a = AttachedOf(item);
    return a != nullptr && a->property("ignored").toBool();
}

// The header cells, one per column in order. A header label that readers do not see (the text of
// a header that is a button, say) stands for what they see of it: its nearest ancestor they see.
QList<QQuickItem*> HeadersOf(const QQuickItem* table)
{
    QList<QQuickItem*> labels;
    if (table != nullptr)
        ItemsOfRole(table, QAccessible::ColumnHeader, labels);
    QList<QQuickItem*> headers;
    for (QQuickItem* label : labels) {
        QQuickItem* header = label;
        while (header != nullptr && header != table && IsIgnored(header))
            do
                header = header->parentItem();
            while (header != nullptr && header != table && AttachedOf(header) == nullptr);
        if (header != nullptr && header != table && !headers.contains(header))
            headers.append(header);
    }
    return headers;
}

// The rows the list has made and shows (a delegate kept for reuse is hidden), top to bottom.
QList<QQuickItem*> RowsOf(const QQuickItem* table)
{
    QList<QQuickItem*> cells;
    if (table != nullptr)
        ItemsOfRole(table, QAccessible::Cell, cells);
    QList<QQuickItem*> rows;
    for (const QQuickItem* cell : cells)
        if (QQuickItem* row = RowOfCell(cell); row != nullptr && row->isVisible() && !rows.contains(row))
            rows.append(row);
    std::stable_sort(rows.begin(), rows.end(), [](const QQuickItem* a, const QQuickItem* b) {
        return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
    });
    return rows;
}

QList<QQuickItem*> CellsOf(const QQuickItem* row)
{
    QList<QQuickItem*> cells;
    if (row != nullptr)
        ItemsOfRole(row, QAccessible::Cell, cells);
    return cells;
}

QAccessibleInterface* InterfaceOf(QQuickItem* item)
{
    return item ? QAccessible::queryAccessibleInterface(item) : nullptr;
}

class TableAccessible : public ItemAccessible, public QAccessibleTableInterface {
public:
    using ItemAccessible::ItemAccessible;

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return ItemAccessible::interface_cast(type);
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    int columnCount() const override { return int(HeadersOf(item()).size()); }
    int rowCount() const override { return int(RowsOf(item()).size()); }
    QAccessibleInterface* cellAt(int row, int column) const override
    {
        const QList<QQuickItem*> rows = RowsOf(item());
        if (row < 0 || row >= rows.size() || column < 0)
            return nullptr;
        const QList<QQuickItem*> cells = CellsOf(rows.at(row));
        return column < cells.size() ? InterfaceOf(cells.at(column)) : nullptr;
    }
    QString columnDescription(int column) const override
    {
        const QList<QQuickItem*> headers = HeadersOf(item());
        const QAccessibleInterface* header = column >= 0 && column < headers.size() ? InterfaceOf(headers.at(column)) : nullptr;
        return header ? header->text(QAccessible::Name) : QString();
    }
    QString rowDescription(int row) const override
    {
        const QList<QQuickItem*> rows = RowsOf(item());
        const QAccessibleInterface* r = row >= 0 && row < rows.size() ? InterfaceOf(rows.at(row)) : nullptr;
        return r ? r->text(QAccessible::Name) : QString();
    }
    // Nothing in the table is selected: its rows act through their buttons.
    int selectedCellCount() const override { return 0; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    QList<QAccessibleInterface*> selectedCells() const override { return {}; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

protected:
    // The header cells first (readers take a header's child index for its column), then the rows,
    // then the rest (the scroll bars). What holds the header cells on screen is looked through.
    QList<QQuickItem*> childItems() const override
    {
        const QList<QQuickItem*> headers = HeadersOf(item());
        const QList<QQuickItem*> rows = RowsOf(item());
        QList<QQuickItem*> children = headers + rows;
        QList<QQuickItem*> rest;
        UnignoredChildren(item(), rest);
        for (QQuickItem* other : rest) {
            bool holdsHeader = false;
            for (const QQuickItem* header : headers)
                holdsHeader = holdsHeader || other->isAncestorOf(header);
            bool holdsRow = false;
            for (const QQuickItem* row : rows)
                holdsRow = holdsRow || other == row || other->isAncestorOf(row);
            if (!holdsHeader && !holdsRow && !children.contains(other))
                children.append(other);
        }
        return children;
    }
};

// A table's header cell or cell: each knows its place in the table.
class TablePartAccessible : public ItemAccessible, public QAccessibleTableCellInterface {
public:
    using ItemAccessible::ItemAccessible;

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        return ItemAccessible::interface_cast(type);
    }

    QAccessibleInterface* parent() const override
    {
        // A header cell is the table's child, whatever holds it on screen.
        if (role() == QAccessible::ColumnHeader)
            if (QAccessibleInterface* table = InterfaceOf(AncestorOfRole(item(), QAccessible::Table)))
                return table;
        return ItemAccessible::parent();
    }

    bool isSelected() const override { return false; }
    QList<QAccessibleInterface*> columnHeaderCells() const override
    {
        const int column = columnIndex();
        if (role() != QAccessible::Cell || column < 0)
            return {};
        const QList<QQuickItem*> headers = HeadersOf(AncestorOfRole(item(), QAccessible::Table));
        QAccessibleInterface* header = column < headers.size() ? InterfaceOf(headers.at(column)) : nullptr;
        return header ? QList<QAccessibleInterface*>{header} : QList<QAccessibleInterface*>{};
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    // A header cell is above the rows: no row of its own.
    int columnIndex() const override
    {
        if (role() == QAccessible::ColumnHeader)
            return int(HeadersOf(AncestorOfRole(item(), QAccessible::Table)).indexOf(item()));
        return int(CellsOf(RowOfCell(item())).indexOf(item()));
    }
    int rowIndex() const override
    {
        if (role() == QAccessible::ColumnHeader)
            return -1;
        return int(RowsOf(AncestorOfRole(item(), QAccessible::Table)).indexOf(RowOfCell(item())));
    }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return InterfaceOf(AncestorOfRole(item(), QAccessible::Table)); }
};

// A dialog that keeps the rest of the window out of reach says so.
class DialogAccessible : public ItemAccessible {
public:
    using ItemAccessible::ItemAccessible;
    QAccessible::State state() const override
    {
        QAccessible::State st = ItemAccessible::state();
        st.modal = item() != nullptr && item()->property("readerModal").toBool();
        return st;
    }
};

bool IsOurs(QQuickItem* item)
{
    switch (RoleOf(item)) {
    case QAccessible::Table:
    case QAccessible::Cell:
    case QAccessible::ColumnHeader:
        return true;
    case QAccessible::Dialog:
        return item->property("readerModal").isValid();
    default:
        return false;
    }
}

// Qt Quick asks for an item's interface as soon as the item's `Accessible` object is made, before
// QML has given it its role: Qt's interface, cached then, is taken out again when the role comes.
class RoleWatch : public QObject {
    Q_OBJECT
public:
    RoleWatch(QQuickItem* item, QObject* attached) : QObject(attached), m_item(item) {}
public slots:
    void roleChanged()
    {
        if (m_item == nullptr || !IsOurs(m_item))
            return;
        QAccessibleInterface* cached = QAccessible::queryAccessibleInterface(m_item);
        if (cached != nullptr && dynamic_cast<ItemAccessible*>(cached) == nullptr)
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cached));
    }

private:
    QPointer<QQuickItem> m_item;
};

void WatchRole(QQuickItem* item, QObject* attached)
{
    if (attached->findChild<RoleWatch*>(QString(), Qt::FindDirectChildrenOnly) != nullptr)
        return;
    const int signal = attached->metaObject()->indexOfSignal("roleChanged()");
    if (signal < 0)
        return;
    auto* watch = new RoleWatch(item, attached);
    QObject::connect(attached, attached->metaObject()->method(signal), watch,
                     watch->metaObject()->method(watch->metaObject()->indexOfSlot("roleChanged()")));
}

QAccessibleInterface* Factory(const QString&, QObject* object)
{
    auto* item = qobject_cast<QQuickItem*>(object);
    QObject* attached = AttachedOf(item);
    if (attached == nullptr)
        return nullptr;
    if (!IsOurs(item)) {
        WatchRole(item, attached);
        return nullptr;
    }
    switch (RoleOf(item)) {
    case QAccessible::Table:
        return new TableAccessible(item);
    case QAccessible::Dialog:
        return new DialogAccessible(item);
    default:
        return new TablePartAccessible(item);
    }
}

} // namespace

ItemAccessible::ItemAccessible(QQuickItem* item) : QAccessibleObject(item), m_item(item) {}

QList<QQuickItem*> ItemAccessible::childItems() const
{
    QList<QQuickItem*> out;
    if (item() != nullptr)
        UnignoredChildren(item(), out);
    return out;
}

QAccessibleInterface* ItemAccessible::child(int index) const
{
    const QList<QQuickItem*> items = childItems();
    return index >= 0 && index < items.size() ? InterfaceOf(items.at(index)) : nullptr;
}

int ItemAccessible::childCount() const { return int(childItems().size()); }

int ItemAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    if (child == nullptr)
        return -1;
    return int(childItems().indexOf(qobject_cast<QQuickItem*>(child->object())));
}

QAccessibleInterface* ItemAccessible::parent() const
{
    if (item() == nullptr)
        return nullptr;
    for (QQuickItem* p = item()->parentItem(); p != nullptr; p = p->parentItem())
        if (AttachedOf(p) != nullptr)
            if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(p))
                return iface;
    return item()->window() ? QAccessible::queryAccessibleInterface(item()->window()) : nullptr;
}

QWindow* ItemAccessible::window() const { return item() ? item()->window() : nullptr; }

QRect ItemAccessible::rect() const { return ItemReaders::ScreenRect(item()); }

QString ItemAccessible::text(QAccessible::Text t) const
{
    const QObject* a = AttachedOf(item());
    if (a == nullptr)
        return {};
    switch (t) {
    case QAccessible::Name: {
        // A text cell without a name of its own is read by its text, as Qt reads a text item.
        const QString name = a->property("name").toString();
        return name.isEmpty() ? item()->property("text").toString() : name;
    }
    case QAccessible::Description:
        return a->property("description").toString();
    default:
        return {};
    }
}

QAccessible::Role ItemAccessible::role() const { return RoleOf(item()); }

QAccessible::State ItemAccessible::state() const
{
    QAccessible::State st;
    const QQuickItem* it = item();
    if (it == nullptr) {
        st.invalid = true;
        return st;
    }
    st.focusable = it->activeFocusOnTab();
    st.focused = it->hasActiveFocus();
    if (!it->isVisible() || qFuzzyIsNull(it->opacity()) || it->window() == nullptr || !it->window()->isVisible())
        st.invisible = true;
    return st;
}

void InstallTableAccessible()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(Factory);
}

} // namespace Quenmark

#include "TableAccessible.moc"
