#pragma once

#include <QCoreApplication>
#include <QObject>

namespace Quenmark {

// The context of every view-model continuation: the application object, which lives on the
// user-interface thread and outlives every view model. Each continuation holds a QPointer to its
// view model and does nothing once that has gone.
//
// Why not `.then(this, …)`: Qt 6.4 asserts that the context is still alive when the awaited work
// ends (debug builds abort; release builds drop the continuation with a warning), so a row could
// not be destroyed while its picture was still being fetched.
inline QObject* UiThread()
{
    return QCoreApplication::instance();
}

} // namespace Quenmark
