/*
 * Holds an action and an optional rule. Execute re-checks the rule itself. RaiseCanExecuteChanged
 * only re-emits the signal for bindings.
 */
#include "ViewModels/Command.h"

namespace Quenmark {

Command::Command(Action action, Rule canExecute, QObject* parent)
    : QObject(parent), m_action(std::move(action)), m_canExecute(std::move(canExecute))
{
}

bool Command::CanExecute() const
{
    return !m_canExecute || m_canExecute();
}

void Command::Execute()
{
    if (CanExecute())
        m_action();
}

void Command::RaiseCanExecuteChanged()
{
    emit canExecuteChanged();
}

} // namespace Quenmark
