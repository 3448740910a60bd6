#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace Quenmark {

// Accessibility events that Qt Quick 6.4 does not send by itself, sent for an item of the window:
// a progress bar's new value (a screen reader follows a download by it), and an alert on a line
// whose text just changed, so that it is read out where the focus is not. Nothing happens while
// no assistive technology listens.
class AccessibleEvents : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static void valueChanged(QObject* item, double value);
    Q_INVOKABLE static void alert(QObject* item);
};

} // namespace Quenmark
