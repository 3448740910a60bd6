// The row's actions: get-it with its confirmation, uninstall, and the run of an install or
// uninstall through the installer service with progress, failure, cancellation and the refresh.

#include "ViewModels/ProductRowViewModel.h"

#include "Services/Common/OperationCanceled.h"
#include "Services/Installing/InstallOutcome.h"
#include "Services/Installing/InstallProgress.h"
#include "ViewModels/UiThread.h"

#include <QPointer>

namespace Quenmark {

QFuture<void> ProductRowViewModel::GetItAsync(std::stop_token stop)
{
    SetOperationError(std::nullopt);
    if (!m_status.DownloadArtifact) {
        OpenPage();
        return QtFuture::makeReadyFuture();
    }
    if (m_status.Status == RowStatus::UpdateAvailable && m_status.SoundChangeIsBreaking) {
        // The install waits for "Update anyway".
        SetIsConfirmingBreakingUpdate(true);
        return QtFuture::makeReadyFuture();
    }
    return DownloadAndInstallAsync(stop);
}

QFuture<void> ProductRowViewModel::ConfirmBreakingUpdateAsync(std::stop_token stop)
{
    // The error was already cleared when the confirmation was asked for.
    SetIsConfirmingBreakingUpdate(false);
    return DownloadAndInstallAsync(stop);
}

QFuture<void> ProductRowViewModel::DownloadAndInstallAsync(std::stop_token stop)
{
    if (!m_status.DownloadArtifact)
        return QtFuture::makeReadyFuture();
    const bool isSelf = IsSelf();
    auto succeeded = std::make_shared<bool>(false);
    QFuture<void> run = RunOperationAsync([this, stop, isSelf, succeeded] {
        std::optional<MacInstallDestination> destination;
        if (!isSelf && m_targetProvider)
            destination = m_targetProvider();
        return m_installer.RunAsync(m_status.ProductId, *m_status.DownloadArtifact, MakeProgress(), stop, isSelf, destination)
            .then([succeeded](const InstallOutcome& outcome) {
                *succeeded = outcome.Success;
                return outcome;
            });
    });
    if (!isSelf)
        return run;
    // The refresh has run by now and has replaced this row, so the quit must not depend on it:
    // the continuation holds only what it needs. The new installer keeps running.
    return run.then([succeeded, quit = m_context.Quit] {
        if (*succeeded && quit)
            quit(0);
    });
}

QFuture<void> ProductRowViewModel::ConfirmUninstallAsync(std::stop_token stop)
{
    SetIsConfirmingUninstall(false);
    SetOperationError(std::nullopt);
    if (!m_status.UninstallCommand)
        return QtFuture::makeReadyFuture();
    return RunOperationAsync([this, stop] {
        return m_installer.UninstallAsync(*m_status.UninstallCommand, MakeProgress(), stop);
    });
}

QFuture<void> ProductRowViewModel::RunOperationAsync(std::function<QFuture<InstallOutcome>()> operation)
{
    SetIsBusy(true);
    SetIndeterminate(true);
    SetStatusMessage(QStringLiteral("Starting\u2026"));

    QFuture<InstallOutcome> running = Started(operation);

    const QPointer<ProductRowViewModel> self(this);
    return running
        .then(UiThread(),
              [self](const InstallOutcome& outcome) {
                  if (!self)
                      return QtFuture::makeReadyFuture();
                  if (!outcome.Success) {
                      self->SetOperationError(outcome.Error.value_or(QStringLiteral("Something went wrong.")));
                      self->SetIsBusy(false);
                      return QtFuture::makeReadyFuture();
                  }
                  self->SetIsBusy(false);
                  return self->m_refresh ? self->m_refresh() : QtFuture::makeReadyFuture();
              })
        .unwrap()
        // A cancellation is quiet: idle again, no message, no refresh; the progress display keeps
        // its last values.
        .onFailed(UiThread(),
                  [self](const OperationCanceled&) {
                      if (self)
                          self->SetIsBusy(false);
                  })
        // Anything else the service did not expect leaves this operation as it came, with the row
        // idle again; the command that ran the action shows it.
        .onFailed(UiThread(),
                  [self] {
                      if (self)
                          self->SetIsBusy(false);
                      throw;
                  })
        .onCanceled(UiThread(), [self] {
            if (self)
                self->SetIsBusy(false);
        });
}

ProgressSink ProductRowViewModel::MakeProgress()
{
    // Reports come from a worker thread. Each is posted to the user-interface thread and applied
    // there if the row still exists; posted events keep the order in which the reports were made.
    QPointer<ProductRowViewModel> row(this);
    return [row](const InstallProgress& progress) {
        QMetaObject::invokeMethod(
            UiThread(),
            [row, progress] {
                if (row)
                    row->ApplyProgress(progress);
            },
            Qt::QueuedConnection);
    };
}

void ProductRowViewModel::ApplyProgress(const InstallProgress& progress)
{
    SetStatusMessage(progress.Message);
    if (!progress.PercentComplete) {
        SetIndeterminate(true); // Percent keeps its last value
        return;
    }
    SetIndeterminate(false);
    SetPercent(*progress.PercentComplete);
}

} // namespace Quenmark
