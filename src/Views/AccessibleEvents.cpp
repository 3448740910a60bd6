#include "Views/AccessibleEvents.h"

#include "Views/ControlAccessible.h"

#include <QAccessible>

namespace Quenmark {

void AccessibleEvents::valueChanged(QObject* item, double value)
{
    if (item == nullptr || !QAccessible::isActive())
        return;
    QAccessibleValueChangeEvent event(item, value);
    QAccessible::updateAccessibility(&event);
}

void AccessibleEvents::alert(QObject* item)
{
    if (item == nullptr || !QAccessible::isActive())
        return;
    QAccessibleEvent event(item, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

} // namespace Quenmark

// With the window's module, which every program showing the window links (this file is linked with
// the module's types, where a file of its own would be dropped from the static library): the
// buttons' accessibility from the start.
static void InstallControlAccessibleAtStart() { Quenmark::InstallControlAccessible(); }
Q_COREAPP_STARTUP_FUNCTION(InstallControlAccessibleAtStart)
