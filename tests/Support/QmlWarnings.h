#pragma once

// Counts the QML warnings a test run prints, so that a QML test runner can fail the run on any of
// them: a binding that silently fails is a window that silently breaks.

#include <QLatin1StringView>
#include <QMessageLogContext>
#include <QString>
#include <QtGlobal>

namespace Quenmark::Testing::QmlWarnings {

inline int& Count()
{
    static int count = 0;
    return count;
}

inline QtMessageHandler& Previous()
{
    static QtMessageHandler previous = nullptr;
    return previous;
}

// QML reports problems with the file and line first ("qrc:/qt/qml/...:12:5: ...") or under the
// qml/js logging categories; the offscreen platform's own chatter is neither.
inline bool IsQmlMessage(const QMessageLogContext& context, const QString& message)
{
    const QLatin1StringView category(context.category ? context.category : "");
    return category == QLatin1StringView("qml") || category == QLatin1StringView("js") ||
           category.startsWith(QLatin1StringView("qt.qml")) || message.contains(QLatin1StringView("qrc:/")) ||
           message.contains(QLatin1StringView(".qml:"));
}

inline void Handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && IsQmlMessage(context, message))
        ++Count();
    Previous()(type, context, message);
}

// Counts from now on; every message still reaches the handler that was there before.
inline void Install()
{
    Previous() = qInstallMessageHandler(Handler);
}

} // namespace Quenmark::Testing::QmlWarnings
