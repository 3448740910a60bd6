#pragma once

#include <QAccessibleActionInterface>
#include <QAccessibleObject>
#include <QPointer>
#include <QQuickItem>

namespace Quenmark {

// What a screen reader is told about one of the window's buttons. Qt Quick 6.4 reports a disabled
// control as enabled, and its accessibility items cannot be told otherwise from QML; this interface
// replaces Qt's for every button (Qt Quick Controls' abstract button) of the program and reports the
// same role, name, description, checked state, place and actions as Qt, and `disabled` while the
// button is; a button's QML property `readerRole` names a role of its own. A button is a leaf: its
// label is its name. Installed once, at start, by InstallControlAccessible().
//
// A progress bar gets the same, with its value: Qt's interface offers readers none (they read garbage).
class ControlAccessible : public QAccessibleObject,
                          public QAccessibleActionInterface,
                          public QAccessibleValueInterface {
public:
    explicit ControlAccessible(QQuickItem* item);

    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QWindow* window() const override;
    QRect rect() const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override { return 0.0; }

private:
    QQuickItem* item() const { return m_item.data(); }
    QObject* attached() const;

    QPointer<QQuickItem> m_item;
    bool m_isProgress = false;
};

// Puts ControlAccessible in place of Qt's interface for the program's buttons (once; later calls do
// nothing).
void InstallControlAccessible();

} // namespace Quenmark
