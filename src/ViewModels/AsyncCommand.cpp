/*
 * Runs the action with a fresh stop token per execution and keeps m_running true until that
 * execution ends. The future's outcomes come back on the UI thread, where failures are either
 * silenced or passed to m_onError. After that the final continuation clears m_running. SetRunning
 * emits all three change signals because each property reads m_running.
 */
#include "ViewModels/AsyncCommand.h"

#include "Services/Common/OperationCanceled.h"
#include "ViewModels/UiThread.h"
#include "ViewModels/UnexpectedError.h"

#include <QPointer>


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

    // A new source per run, so a stop requested on an earlier run never carries over.
    m_stop = std::stop_source();
    // Marked running before the action starts, so a nested Execute sees CanExecute false.
    SetRunning(true);

    QFuture<void> running = Started([&] { return m_action(m_stop.get_token()); });

    // The owner may go away while the action runs (this command is its child): the
    // continuations then do nothing.
    const QPointer<AsyncCommand> self(this);
    // Each failure is consumed before the final then, so the command stops running whatever the
    // outcome: canceled, failed or finished.
    return running.onFailed(UiThread(), [](const OperationCanceled&) {})
        .onFailed(UiThread(),
                  [self] {
                      if (self && self->m_onError)
                          self->m_onError(DescribeUnexpected(std::current_exception()));
                  })
        .onCanceled(UiThread(), [] {})
        .then(UiThread(), [self] {
            if (self)
                self->SetRunning(false);
        });
}

void AsyncCommand::Cancel()
{
    if (!CanCancel())
        return;
    // stop_requested is now true, which turns CanCancel false.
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
