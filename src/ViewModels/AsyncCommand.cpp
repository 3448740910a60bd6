#include "ViewModels/AsyncCommand.h"

#include "Services/Common/OperationCanceled.h"
#include "ViewModels/UnexpectedError.h"


namespace Quenmark {

AsyncCommand::AsyncCommand(Action action, Rule canExecute, ErrorHandler onError, QObject* parent)
    : QObject(parent), m_action(std::move(action)), m_canExecute(std::move(canExecute)), m_onError(std::move(onError))
{
}

bool AsyncCommand::CanExecute() const
{
    return !m_running && (!m_canExecute || m_canExecute());
}

bool AsyncCommand::CanCancel() const
{
    return m_running && m_stop.stop_possible() && !m_stop.stop_requested();
}

void AsyncCommand::Execute()
{
    ExecuteAsync();
}

QFuture<void> AsyncCommand::ExecuteAsync()
{
    if (!CanExecute())
        return QtFuture::makeReadyFuture();

    m_stop = std::stop_source();
    SetRunning(true);

    QFuture<void> running;
    try {
        running = m_action(m_stop.get_token());
    } catch (...) {
        running = QtFuture::makeExceptionalFuture<void>(std::current_exception());
    }

    // The owner may go away while the action runs: the continuations then never run (their
    // context is this command, a child of the owner).
    return running
        .onFailed(this, [](const OperationCanceled&) {})
        .onFailed(this,
                  [this] {
                      if (m_onError)
                          m_onError(DescribeUnexpected(std::current_exception()));
                  })
        .onCanceled(this, [] {})
        .then(this, [this] { SetRunning(false); });
}

void AsyncCommand::Cancel()
{
    if (!CanCancel())
        return;
    m_stop.request_stop();
    emit canCancelChanged();
}

void AsyncCommand::RaiseCanExecuteChanged()
{
    emit canExecuteChanged();
}

void AsyncCommand::SetRunning(bool running)
{
    if (m_running == running)
        return;
    m_running = running;
    emit isRunningChanged();
    emit canExecuteChanged();
    emit canCancelChanged();
}

} // namespace Quenmark
