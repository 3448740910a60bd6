#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace Quenmark {

// A command the window binds a button to: whether it can run now, and running it. The view model
// that owns it re-announces CanExecute (RaiseCanExecuteChanged) whenever a state its rule reads
// has changed, exactly where the rule's inputs change, so the window never polls.
class Command : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Commands belong to their view model.")
    Q_PROPERTY(bool CanExecute READ CanExecute NOTIFY canExecuteChanged)

public:
    using Action = std::function<void()>;
    using Rule = std::function<bool()>;

    // Without a rule the command can always run.
    explicit Command(Action action, Rule canExecute = {}, QObject* parent = nullptr);

    bool CanExecute() const;
    // Runs the action when the command can run now; otherwise does nothing (a stale click from a
    // window that has not yet seen the change).
    Q_INVOKABLE void Execute();

    void RaiseCanExecuteChanged();

signals:
    void canExecuteChanged();

private:
    Action m_action;
    Rule m_canExecute;
};

} // namespace Quenmark
