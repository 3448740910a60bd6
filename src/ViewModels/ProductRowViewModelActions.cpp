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
    if (!CanStartAction())
        return QtFuture::makeReadyFuture(); // one action per product
    m_op->SetOperationError(std::nullopt);
    if (!m_status.DownloadArtifact) {
        OpenPage();
        return QtFuture::makeReadyFuture();
    }
    if (m_status.Status == RowStatus::UpdateAvailable && m_status.SoundChangeIsBreaking) {
        // The install waits for "Update anyway".
        m_op->SetIsConfirmingBreakingUpdate(true);
        return QtFuture::makeReadyFuture();
    }
    return DownloadAndInstallAsync(stop, true);
}

QFuture<void> ProductRowViewModel::ConfirmBreakingUpdateAsync(std::stop_token stop)
{
    if (!CanStartAction())
        return QtFuture::makeReadyFuture();
    // The error was already cleared when the confirmation was asked for.
    m_op->SetIsConfirmingBreakingUpdate(false);
    return DownloadAndInstallAsync(stop);
}

QFuture<void> ProductRowViewModel::DownloadAndInstallAsync(std::stop_token stop, bool cancellable)
{
    if (!m_status.DownloadArtifact)
        return QtFuture::makeReadyFuture();
    const bool isSelf = IsSelf();
    auto succeeded = std::make_shared<bool>(false);
    QFuture<void> run = RunOperationAsync(
        [this, isSelf, succeeded](std::stop_token actionStop) {
            std::optional<MacInstallDestination> destination;
            if (!isSelf && m_context.Target)
                destination = m_context.Target();
            return m_context.Installer
                .RunAsync(m_status.ProductId, *m_status.DownloadArtifact, MakeProgress(), actionStop, isSelf,
                          destination, MakeExitNotice())
                .then([succeeded](const InstallOutcome& outcome) {
                    *succeeded = outcome.Success;
                    return outcome;
                });
        },
        stop, cancellable, isSelf);
    if (!isSelf)
        return run;
    // The refresh has run by now and has replaced this row, so the quit must not depend on it:
    // the continuation holds only what it needs. The new installer keeps running.
    return run.then([succeeded, quit = m_context.Quit] {
        if (*succeeded && quit)
            quit(0);
    });
}

QFuture<void> ProductRowViewModel::ConfirmReleaseAsync(std::stop_token stop)
{
    if (!CanStartAction() || !m_op->ConfirmingRelease())
        return QtFuture::makeReadyFuture();
    const EarlierRelease* release = FindEarlierRelease(*m_op->ConfirmingRelease());
    m_op->SetConfirmingRelease(std::nullopt);
    if (!release)
        return QtFuture::makeReadyFuture();
    // The same road as the get-it button's: one action per product, progress, "Cancel", the
    // checks (size, SHA-256, signature) and a refresh after success.
    const Artifact installer = release->Installer;
    return RunOperationAsync(
        [this, installer](std::stop_token actionStop) {
            std::optional<MacInstallDestination> destination;
            if (m_context.Target)
                destination = m_context.Target();
            return m_context.Installer.RunAsync(m_status.ProductId, installer, MakeProgress(), actionStop, false, destination,
                                        MakeExitNotice());
        },
        stop, true);
}

QFuture<void> ProductRowViewModel::ConfirmUninstallAsync(std::stop_token stop)
{
    if (!CanStartAction())
        return QtFuture::makeReadyFuture();
    m_op->SetIsConfirmingUninstall(false);
    m_op->SetOperationError(std::nullopt);
    if (!m_status.UninstallCommand)
        return QtFuture::makeReadyFuture();
    return RunOperationAsync(
        [this](std::stop_token actionStop) {
            return m_context.Installer.UninstallAsync(*m_status.UninstallCommand, MakeProgress(), actionStop,
                                              MakeExitNotice());
        },
        stop);
}

QFuture<void> ProductRowViewModel::RunOperationAsync(Action operation, std::stop_token stop, bool cancellable,
                                                     bool closesProgram)
{
    if (!CanStartAction())
        return QtFuture::makeReadyFuture(); // one action per product
    const quint64 action = m_op->Begin(cancellable, stop);
    const std::stop_token actionStop = m_op->StopToken();

    QFuture<InstallOutcome> running = Started([&] { return operation(actionStop); });

    // The state belongs to the product, not to this row: a refresh may replace the row meanwhile,
    // and the row that replaces it shows how the action ends.
    const QPointer<ProductOperation> op(m_op);
    const RefreshCallback refresh = m_context.Refresh;
    return running
        .then(UiThread(),
              [op, action, refresh, closesProgram](const InstallOutcome& outcome) {
                  if (!op)
                      return QtFuture::makeReadyFuture();
                  if (!outcome.Success) {
                      op->SetOperationError(outcome.Error.value_or(QStringLiteral("Something went wrong.")));
                      op->End(action, false);
                      return QtFuture::makeReadyFuture();
                  }
                  if (closesProgram) {
                      // The program closes once the list has been refreshed; until then the row says
                      // why, and stays busy so nothing else starts.
                      op->DisallowCancel(); // the new installer runs already
                      op->SetIndeterminate(true);
                      op->SetStatusMessage(QStringLiteral("The Installer will close to finish the update"));
                  } else {
                      op->End(action, false);
                  }
                  return refresh ? refresh() : QtFuture::makeReadyFuture();
              })
        .unwrap()
        // A cancellation is quiet: idle again, no message, no refresh; the progress display keeps
        // its last values.
        .onFailed(UiThread(),
                  [op, action](const OperationCanceled&) {
                      if (op)
                          op->End(action, true);
                  })
        // Anything else the service did not expect leaves this operation as it came, with the row
        // idle again; the command that ran the action shows it.
        .onFailed(UiThread(),
                  [op, action] {
                      if (op)
                          op->End(action, false);
                      throw;
                  })
        .onCanceled(UiThread(), [op, action] {
            if (op)
                op->End(action, false);
        });
}

ProductInstaller::AfterStoppedWait ProductRowViewModel::MakeExitNotice()
{
    // A cancelled wait leaves the program running; once it exits, the product is detected again.
    return m_op->MakeExitNotice(m_op->CurrentAction(), m_context.Refresh);
}

ProgressSink ProductRowViewModel::MakeProgress()
{
    // Reports come from a worker thread. Each is posted to the user-interface thread and applied
    // there to the product's state if that still exists; posted events keep the order in which
    // the reports were made.
    const QPointer<ProductOperation> op(m_op);
    const quint64 action = m_op->CurrentAction();
    return [op, action](const InstallProgress& progress) {
        QMetaObject::invokeMethod(
            UiThread(),
            [op, action, progress] {
                if (op)
                    op->ApplyProgress(action, progress);
            },
            Qt::QueuedConnection);
    };
}

} // namespace Quenmark
