#include "Views/AccessibleEvents.h"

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
