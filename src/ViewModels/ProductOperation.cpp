/*
 * Holds the progress and state of one product's action for a row to show; its setters emit only on
 * a real change. An action runs Begin, then ApplyProgress any number of times, then End, each
 * passing the number Begin returned; calls carrying an older number are ignored. Cancelling goes
 * through a stop source made for each action.
 */
#include "ViewModels/ProductOperation.h"

#include "Services/Installing/InstallProgress.h"
#include "ViewModels/UiThread.h"

#include <QPointer>

#include <cmath>

namespace Quenmark {

ProductOperation::ProductOperation(QObject* parent) : QObject(parent) {}

ProductOperation::~ProductOperation() = default;

bool ProductOperation::CanCancel() const
{
    // Cancel is offered only during a cancellable action whose source is live and not yet asked to
    // stop, so a second Cancel does nothing.
    return m_isBusy && m_cancellable && m_stop.stop_possible() && !m_stop.stop_requested();
}

void ProductOperation::SetIsBusy(bool busy)
{
    if (m_isBusy == busy)
        return;
    m_isBusy = busy;
    emit isBusyChanged();
    // CanCancel depends on busy, so it is announced again too.
    emit canCancelChanged();
}

void ProductOperation::SetPercent(double percent)
{
    // Two NaNs count as equal.
    if (m_percent == percent || (std::isnan(m_percent) && std::isnan(percent)))
        return;
    m_percent = percent;
    emit percentChanged();
}

void ProductOperation::SetIndeterminate(bool indeterminate)
{
    if (m_indeterminate == indeterminate)
        return;
    m_indeterminate = indeterminate;
    emit indeterminateChanged();
}

void ProductOperation::SetStatusMessage(const QString& message)
{
    if (m_statusMessage == message)
        return;
    m_statusMessage = message;
    emit statusMessageChanged();
}

void ProductOperation::SetOperationError(const std::optional<QString>& error)
{
    if (m_operationError == error)
        return;
    m_operationError = error;
    emit operationErrorChanged();
}

void ProductOperation::SetIsConfirmingUninstall(bool confirming)
{
    if (m_isConfirmingUninstall == confirming)
        return;
    m_isConfirmingUninstall = confirming;
    emit isConfirmingUninstallChanged();
}

void ProductOperation::SetIsConfirmingBreakingUpdate(bool confirming)
{
    if (m_isConfirmingBreakingUpdate == confirming)
        return;
    m_isConfirmingBreakingUpdate = confirming;
    emit isConfirmingBreakingUpdateChanged();
}

void ProductOperation::SetConfirmingRelease(const std::optional<QString>& version)
{
    if (m_confirmingRelease == version)
        return;
    m_confirmingRelease = version;
    emit confirmingReleaseChanged();
}

void ProductOperation::SetIsInstallerRunning(bool running)
{
    if (m_isInstallerRunning == running)
        return;
    m_isInstallerRunning = running;
    emit isInstallerRunningChanged();
}

quint64 ProductOperation::Begin(bool cancellable, std::stop_token commandStop)
{
    // Each Begin gets a new number; reports and ends that carry an older one are dropped by the
    // checks below.
    ++m_action;
    m_cancellable = cancellable;
    // A fresh source for each action, so a stop requested for an earlier action does not cancel
    // this one.
    m_stop = std::stop_source();
    // The command's own cancellation (the row that started the action) reaches the action too.
    m_commandLink.reset();
    // The callback holds a copy of this action's source, so a stop on the command's token requests
    // it; if that token has already stopped, the callback runs at once.
    if (commandStop.stop_possible())
        m_commandLink = std::make_unique<std::stop_callback<std::function<void()>>>(
            commandStop, std::function<void()>([stop = m_stop]() mutable { stop.request_stop(); }));
    SetIsBusy(true);
    SetIndeterminate(true);
    SetStatusMessage(QStringLiteral("Starting\u2026"));
    // SetIsBusy emits only when busy changes; a Begin during an action still changes cancellable
    // and the source, so CanCancel is announced here.
    emit canCancelChanged();
    return m_action;
}

void ProductOperation::ApplyProgress(quint64 action, const InstallProgress& progress)
{
    if (action != m_action)
        return; // a report of an earlier action, arriving late
    SetStatusMessage(progress.Message);
    // Installer-running shows only while an action is busy and waiting for the installer.
    SetIsInstallerRunning(m_isBusy && progress.Stage == InstallStage::WaitingForInstaller);
    if (!progress.PercentComplete) {
        SetIndeterminate(true); // Percent keeps its last value
        return;
    }
    SetIndeterminate(false);
    SetPercent(*progress.PercentComplete);
}

void ProductOperation::End(quint64 action, bool cancelled)
{
    // The end of a stale action, or a second End, leaves the current action's state untouched.
    if (action != m_action || !m_isBusy)
        return;
    // Unlinks the command's token, so a later stop on it reaches nothing.
    m_commandLink.reset();
    // A wait that was cancelled leaves its installer running: say so until it exits (then the
    // product is detected again), rather than let the row claim what it was before.
    if (cancelled && m_isInstallerRunning)
        SetStatusMessage(QStringLiteral("The installer is still running"));
    else
        SetIsInstallerRunning(false);
    SetIsBusy(false);
}

void ProductOperation::Cancel()
{
    if (!CanCancel())
        return;
    // After this, CanCancel reads false, because the stop has been requested.
    m_stop.request_stop();
    emit canCancelChanged();
}

void ProductOperation::DisallowCancel()
{
    if (!m_cancellable)
        return;
    m_cancellable = false;
    emit canCancelChanged();
}

std::function<void()> ProductOperation::MakeExitNotice(quint64 action, std::function<QFuture<void>()> refresh)
{
    const QPointer<ProductOperation> self(this);
    // The callable may run on any thread: it only queues the work through UiThread(), and the
    // QPointer makes it do nothing once this operation is deleted.
    return [self, action, refresh = std::move(refresh)] {
        QMetaObject::invokeMethod(
            UiThread(),
            [self, action, refresh] {
                if (self)
                    self->OnStoppedProgramExited(action, refresh);
            },
            Qt::QueuedConnection);
    };
}

void ProductOperation::OnStoppedProgramExited(quint64 action, const std::function<QFuture<void>()>& refresh)
{
    // The exit of a program stopped by an earlier action changes nothing now.
    if (action != m_action)
        return;
    // Also when the exit arrives before the action's cancellation does: its end then finds
    // nothing running.
    SetIsInstallerRunning(false);
    if (refresh)
        refresh();
}

} // namespace Quenmark
