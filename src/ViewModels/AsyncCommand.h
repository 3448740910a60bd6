#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <stop_token>

namespace Quenmark {

// A command whose action runs asynchronously. It cannot run again while its previous execution is
// running, and each execution gets a stop token of its own, which Cancel() requests.
//
// The action's future ends in one of three ways: normally; with OperationCanceled, which is quiet;
// or with any other exception, an unexpected failure, which is handed to the error handler (the
// owner shows it to the user) and never leaves the command, so it never ends the program.
class AsyncCommand : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Commands belong to their view model.")
    Q_PROPERTY(bool CanExecute READ CanExecute NOTIFY canExecuteChanged)
    Q_PROPERTY(bool IsRunning READ IsRunning NOTIFY isRunningChanged)
    Q_PROPERTY(bool CanCancel READ CanCancel NOTIFY canCancelChanged)

public:
    using Action = std::function<QFuture<void>(std::stop_token)>;
    using Rule = std::function<bool()>;
    using ErrorHandler = std::function<void(const QString& message)>;

    AsyncCommand(Action action, Rule canExecute = {}, ErrorHandler onError = {}, QObject* parent = nullptr);

    // Not running, and the rule (if any) allows it.
    bool CanExecute() const;
    bool IsRunning() const { return m_running; }
    // Running, and its cancellation not yet requested.
    bool CanCancel() const;

    Q_INVOKABLE void Execute();
    // As Execute; the future finishes when this execution has ended (at once when it could not
    // start). It never carries an exception.
    QFuture<void> ExecuteAsync();
    // Requests cancellation of the running execution; nothing when none runs.
    Q_INVOKABLE void Cancel();

    void RaiseCanExecuteChanged();

signals:
    void canExecuteChanged();
    void isRunningChanged();
    void canCancelChanged();

private:
    void SetRunning(bool running);

    Action m_action;
    Rule m_canExecute;
    ErrorHandler m_onError;
    bool m_running = false;
    std::stop_source m_stop{std::nostopstate};
};

} // namespace Quenmark
