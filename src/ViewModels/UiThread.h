#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QObject>

#include <exception>
#include <type_traits>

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

namespace Detail {
template <typename Future>
struct FutureValue;
template <typename T>
struct FutureValue<QFuture<T>> {
    using Type = T;
};
} // namespace Detail

// The future of an operation that `start` begins. A `start` that throws before it has a future
// gives a failed future instead, so the continuations see every failure the same way.
template <typename Start>
std::invoke_result_t<Start&> Started(Start&& start)
{
    using Value = typename Detail::FutureValue<std::invoke_result_t<Start&>>::Type;
    try {
        return start();
    } catch (...) {
        return QtFuture::makeExceptionalFuture<Value>(std::current_exception());
    }
}

} // namespace Quenmark
