#include "Views/ControlAccessible.h"
#include "Views/ItemReaders.h"
#include "Views/TableAccessible.h"

#include <QCoreApplication>
#include <QQuickWindow>

namespace Quenmark {

namespace {

using ItemReaders::AttachedOf;

QAccessibleInterface* Factory(const QString&, QObject* object)
{
    // Every class of the object's chain is offered in turn: the button's own QML type first.
    // Check boxes and radio buttons keep Qt's own interface, which reads their check state and name.
    auto* item = qobject_cast<QQuickItem*>(object);
    if (item == nullptr || !(object->inherits("QQuickAbstractButton") || object->inherits("QQuickProgressBar"))
        || object->inherits("QQuickCheckBox") || object->inherits("QQuickRadioButton") || AttachedOf(item) == nullptr)
        return nullptr;
    return new ControlAccessible(item);
}

void SendDisabledChange(QObject* item)
{
    if (!QAccessible::isActive())
        return;
    QAccessible::State changed;
    changed.disabled = true;
    QAccessibleStateChangeEvent event(item, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace

ControlAccessible::ControlAccessible(QQuickItem* item)
    : QAccessibleObject(item), m_item(item), m_isProgress(item->inherits("QQuickProgressBar"))
{
    // Qt's own interface tells no one when a button turns disabled or enabled again.
    // Qt caches one interface per object, so this is connected once.
    QObject::connect(item, &QQuickItem::enabledChanged, item, [item] { SendDisabledChange(item); });
}

QObject* ControlAccessible::attached() const { return AttachedOf(item()); }

QAccessibleInterface* ControlAccessible::parent() const
{
    if (item() == nullptr)
        return nullptr;
    // The nearest ancestor that readers see, else the window, as Qt's own interface does.
    for (QQuickItem* p = item()->parentItem(); p != nullptr; p = p->parentItem())
        if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(p))
            return iface;
    return item()->window() ? QAccessible::queryAccessibleInterface(item()->window()) : nullptr;
}

QWindow* ControlAccessible::window() const { return item() ? item()->window() : nullptr; }

QRect ControlAccessible::rect() const { return ItemReaders::ScreenRect(item()); }

QString ControlAccessible::text(QAccessible::Text t) const
{
    const QObject* a = attached();
    if (a == nullptr)
        return {};
    switch (t) {
    case QAccessible::Name:
        return a->property("name").toString();
    case QAccessible::Description:
        return a->property("description").toString();
    default:
        return {};
    }
}

QAccessible::Role ControlAccessible::role() const
{
    // A role the button insists on: Qt Quick Controls put their own into `Accessible.role` when a
    // reader connects (a checkable button becomes a check box).
    if (const QVariant own = item() ? item()->property("readerRole") : QVariant(); own.isValid())
        return static_cast<QAccessible::Role>(own.toInt());
    const QObject* a = attached();
    const int role = a ? a->property("role").toInt() : 0;
    if (role != QAccessible::NoRole)
        return static_cast<QAccessible::Role>(role);
    return m_isProgress ? QAccessible::ProgressBar : QAccessible::Button;
}

QAccessible::State ControlAccessible::state() const
{
    QAccessible::State st;
    const QQuickItem* it = item();
    if (it == nullptr) {
        st.invalid = true;
        return st;
    }
    st.disabled = !it->isEnabled();
    st.focusable = it->activeFocusOnTab();
    st.focused = it->hasActiveFocus();
    const bool checkable = it->property("checkable").toBool();
    st.checkable = checkable;
    st.checked = checkable && it->property("checked").toBool();
    st.pressed = it->property("pressed").toBool();
    // As Qt's own interface: hidden is invisible; scrolled out of a view is not told.
    if (!it->isVisible() || qFuzzyIsNull(it->opacity()) || it->window() == nullptr || !it->window()->isVisible())
        st.invisible = true;
    return st;
}

void* ControlAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::ActionInterface && !m_isProgress)
        return static_cast<QAccessibleActionInterface*>(this);
    if (type == QAccessible::ValueInterface && m_isProgress)
        return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleObject::interface_cast(type);
}

QStringList ControlAccessible::actionNames() const
{
    if (item() == nullptr || !item()->isEnabled())
        return {setFocusAction()};
    return {pressAction(), setFocusAction()};
}

void ControlAccessible::doAction(const QString& actionName)
{
    QQuickItem* it = item();
    if (it == nullptr || !it->isEnabled())
        return;
    if (actionName == setFocusAction()) {
        it->forceActiveFocus(Qt::OtherFocusReason);
    } else if (actionName == pressAction()) {
        // What Qt's interface does: the QML handler of `Accessible.onPressAction` answers it.
        if (QObject* a = attached())
            QMetaObject::invokeMethod(a, "pressAction");
    }
}

// A busy bar (no known amount) has no value to read: its range is 0 to 0, as readers expect.
QVariant ControlAccessible::currentValue() const
{
    if (item() == nullptr || item()->property("indeterminate").toBool())
        return 0.0;
    return item()->property("value").toDouble();
}
QVariant ControlAccessible::maximumValue() const
{
    if (item() == nullptr || item()->property("indeterminate").toBool())
        return 0.0;
    return item()->property("to").toDouble();
}
QVariant ControlAccessible::minimumValue() const
{
    return item() ? item()->property("from").toDouble() : 0.0;
}

void InstallControlAccessible()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(Factory);
    InstallTableAccessible();
}

} // namespace Quenmark
