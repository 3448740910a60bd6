// Starting installers and registered uninstallers through the shell, and waiting for them without
// holding a thread: the blocking forms wait on the same future the ...Async forms return.

#include "Services/Installing/ProductInstaller.h"

#include "Services/Common/Blank.h"
#include "Services/Common/FileSystemError.h"
#include "Services/Common/OperationCanceled.h"
#include "Services/Installing/DownloadLock.h"

#include "Platform/KnownFolders.h"
#include "Platform/Shell.h"

#include <QDir>
#include <QFileInfo>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <utility>

namespace Quenmark {

namespace {

QStringView TrimStart(QStringView text)
{
    while (!text.isEmpty() && text.front().isSpace())
        text = text.mid(1);
    return text;
}

QFuture<InstallOutcome> Ready(const InstallOutcome& outcome)
{
    return QtFuture::makeReadyFuture(outcome);
}

// The wait for one started program, ended by its exit or by the caller's stop, whichever comes
// first. Only the first settles the future; an exit after a stop calls afterStoppedWait instead.
class ProgramWait {
public:
    explicit ProgramWait(ProductInstaller::AfterStoppedWait afterStoppedWait)
        : m_afterStoppedWait(std::move(afterStoppedWait))
    {
        m_promise.start();
    }

    QFuture<InstallOutcome> Future() { return m_promise.future(); }

    // Holds `wait` alive only weakly: the watch of the program's exit owns it.
    static void StopWith(const std::shared_ptr<ProgramWait>& wait, std::stop_token stop)
    {
        wait->m_onStop.emplace(std::move(stop), [weak = std::weak_ptr<ProgramWait>(wait)] {
            if (const std::shared_ptr<ProgramWait> alive = weak.lock())
                alive->Stopped();
        });
    }

    void Exited()
    {
        bool wasStopped = false;
        {
            const std::lock_guard lock(m_mutex);
            wasStopped = m_stopped;
            m_settled = true;
        }
        if (!wasStopped)
            Settle(InstallOutcome::Succeeded());
        else if (m_afterStoppedWait)
            m_afterStoppedWait();
    }

    void Failed(const InstallOutcome& outcome)
    {
        {
            const std::lock_guard lock(m_mutex);
            if (std::exchange(m_settled, true))
                return;
        }
        Settle(outcome);
    }

private:
    void Stopped()
    {
        {
            const std::lock_guard lock(m_mutex);
            if (std::exchange(m_settled, true))
                return;
            m_stopped = true;
        }
        m_promise.setException(OperationCanceled()); // the program keeps running
        m_promise.finish();
    }

    // Called by exactly one of the three ends above, outside the lock: finishing runs the
    // future's synchronous continuations here.
    void Settle(const InstallOutcome& outcome)
    {
        m_promise.addResult(outcome);
        m_promise.finish();
    }

    std::mutex m_mutex;
    bool m_settled = false;
    bool m_stopped = false;
    QPromise<InstallOutcome> m_promise;
    ProductInstaller::AfterStoppedWait m_afterStoppedWait;
    std::optional<std::stop_callback<std::function<void()>>> m_onStop;
};

// The wait for a launch gate, ended by the gate's future or by the caller's stop, whichever
// comes first; only the first settles it.
class GateWait {
public:
    GateWait() { m_promise.start(); }

    QFuture<void> Future() { return m_promise.future(); }

    static void Follow(const std::shared_ptr<GateWait>& wait, QFuture<void> gate, std::stop_token stop)
    {
        wait->m_onStop.emplace(std::move(stop), [weak = std::weak_ptr<GateWait>(wait)] {
            if (const std::shared_ptr<GateWait> alive = weak.lock())
                alive->Settle(std::make_exception_ptr(OperationCanceled()));
        });
        // The gate's continuation owns the wait: a gate that never opens keeps nothing else alive.
        gate.then(QtFuture::Launch::Sync,
                  [wait](QFuture<void> opened) {
                      try {
                          opened.waitForFinished(); // finished already; rethrows its failure
                          wait->Settle(nullptr);
                      } catch (...) {
                          wait->Settle(std::current_exception());
                      }
                  })
            .onCanceled([wait] { wait->Settle(std::make_exception_ptr(OperationCanceled())); });
    }

private:
    void Settle(std::exception_ptr failure)
    {
        {
            const std::lock_guard lock(m_mutex);
            if (std::exchange(m_settled, true))
                return;
        }
        if (failure)
            m_promise.setException(failure);
        m_promise.finish();
    }

    std::mutex m_mutex;
    bool m_settled = false;
    QPromise<void> m_promise;
    std::optional<std::stop_callback<std::function<void()>>> m_onStop;
};

} // namespace

InstallOutcome ProductInstaller::Run(const QString& productId, const Artifact& artifact, const ProgressSink& progress,
                                     std::stop_token stop, bool isSelf, AfterStoppedWait afterStoppedWait) const
{
    return StartRun(productId, artifact, progress, stop, isSelf, std::move(afterStoppedWait)).result();
}

QFuture<InstallOutcome> ProductInstaller::StartRun(const QString& productId, const Artifact& artifact,
                                                   const ProgressSink& progress, std::stop_token stop, bool isSelf,
                                                   AfterStoppedWait afterStoppedWait, LaunchGate gate) const
{
    if (stop.stop_requested())
        throw OperationCanceled();
    // Asked first: without Wine the installer could never start, and the whole download would be
    // for nothing. (Never the case on Windows.)
    if (!Platform::CanStartThroughShell())
        return Ready(InstallOutcome::Failed(
            QStringLiteral("Wine is needed to run Windows installers, and it isn't installed. Install it (usually "
                           "\u201Csudo apt install wine\u201D), then try again.")));
    // An id or a final name that is not one plain file-name component would land outside the
    // folder; refused before any request.
    const std::optional<QString> target = TargetPath(productId, artifact);
    if (!target)
        return Ready(InstallOutcome::Failed(Describe(DownloadFailure::Other)));
    const QString folder = QFileInfo(*target).path();
    FileSystemError::CreateFolder(folder, u"downloads folder");

    DownloadLock lock(*target, stop); // until the installer has started: then another install may reuse the file
    if (IsAlreadyValid(*target, artifact, stop)) {
        Report(progress, InstallStage::Verifying, 100.0, QStringLiteral("Already downloaded and verified."));
    } else if (std::optional<InstallOutcome> failed = DownloadAndVerify(artifact, *target, progress, stop)) {
        return Ready(*failed);
    }

    if (gate) {
        // Verified; the start waits for the gate without a thread. Then the whole run again: the
        // file is checked once more, so what starts is what passed, whatever the wait let happen
        // to the folder (one more pass over the file; one changed meanwhile is downloaded again).
        const auto waiting = std::make_shared<GateWait>();
        QFuture<void> opened = waiting->Future();
        QFuture<void> gateFuture;
        try {
            gateFuture = gate();
        } catch (...) {
            gateFuture = QtFuture::makeExceptionalFuture(std::current_exception());
        }
        GateWait::Follow(waiting, std::move(gateFuture), stop);
        return opened
            .then(QtFuture::Launch::Async,
                  [self = *this, productId, artifact, progress, stop, isSelf, afterStoppedWait] {
                      return self.StartRun(productId, artifact, progress, stop, isSelf, afterStoppedWait);
                  })
            .unwrap();
    }

    Report(progress, InstallStage::Launching, std::nullopt, QStringLiteral("Starting the installer\u2026"));
    return StartAndWatch(*target, QString(), QStringLiteral("Could not start the installer."),
                         QStringLiteral("Installer is running \u2014 follow its prompts."), progress, stop, !isSelf,
                         std::move(afterStoppedWait));
}

InstallOutcome ProductInstaller::Uninstall(const QString& uninstallCommand, const ProgressSink& progress,
                                           std::stop_token stop, AfterStoppedWait afterStoppedWait) const
{
    return StartUninstall(uninstallCommand, progress, stop, std::move(afterStoppedWait)).result();
}

QFuture<InstallOutcome> ProductInstaller::StartUninstall(const QString& uninstallCommand, const ProgressSink& progress,
                                                         std::stop_token stop, AfterStoppedWait afterStoppedWait) const
{
    if (stop.stop_requested())
        throw OperationCanceled();
    const auto [program, arguments] = SplitCommand(uninstallCommand);
    const InstallOutcome missing =
        InstallOutcome::Failed(QStringLiteral("The uninstaller isn't where the registry says it is."));
    if (Blank::IsBlank(program))
        return Ready(missing);
    // The registry names a Windows path; on Linux it lies inside the Wine prefix. A relative path
    // is taken relative to the current directory only, never looked up on the search path.
    const QString local = QString::fromStdString(Platform::ToLocalPath(program.toStdU16String()));
    const QFileInfo file(local);
    if (!file.exists() || file.isDir())
        return Ready(missing);

    Report(progress, InstallStage::Launching, std::nullopt, QStringLiteral("Starting the uninstaller\u2026"));
    return StartAndWatch(program, arguments, QStringLiteral("Could not start the uninstaller."),
                         QStringLiteral("Uninstaller is running \u2014 follow its prompts."), progress, stop, true,
                         std::move(afterStoppedWait));
}

QFuture<InstallOutcome> ProductInstaller::StartAndWatch(const QString& program, const QString& arguments,
                                                        const QString& noProcessMessage, const QString& waitingMessage,
                                                        const ProgressSink& progress, std::stop_token stop, bool wait,
                                                        AfterStoppedWait afterStoppedWait) const
{
    if (stop.stop_requested())
        throw OperationCanceled();
    Platform::StartResult started = Platform::StartThroughShell(program.toStdU16String(), arguments.toStdU16String());
    switch (started.Status) {
    case Platform::StartStatus::Started:
        break;
    case Platform::StartStatus::NoProcess:
        return Ready(InstallOutcome::Failed(noProcessMessage));
    case Platform::StartStatus::ElevationCancelled:
        return Ready(InstallOutcome::Failed(QStringLiteral("The elevation prompt was cancelled.")));
    case Platform::StartStatus::Failed:
        return Ready(InstallOutcome::Failed(Describe(DownloadFailure::Other)));
    }
    if (!wait)
        return Ready(InstallOutcome::Succeeded()); // releasing the handle leaves the program running

    Report(progress, InstallStage::WaitingForInstaller, std::nullopt, waitingMessage);
    // No thread sleeps while the program runs: the platform's waiter settles the future on exit,
    // a stop request settles it at once.
    const auto waiting = std::make_shared<ProgramWait>(std::move(afterStoppedWait));
    QFuture<InstallOutcome> future = waiting->Future();
    ProgramWait::StopWith(waiting, stop);
    if (!started.Program->WhenExited([waiting] { waiting->Exited(); }))
        waiting->Failed(InstallOutcome::Failed(Describe(DownloadFailure::Other)));
    return future;
}

std::pair<QString, QString> ProductInstaller::SplitCommand(QStringView commandLine)
{
    const QStringView text = commandLine.trimmed();
    if (text.startsWith(u'"')) {
        const qsizetype closing = text.indexOf(u'"', 1);
        if (closing > 0)
            return {text.mid(1, closing - 1).toString(), TrimStart(text.mid(closing + 1)).toString()};
    }
    const qsizetype space = text.indexOf(u' ');
    if (space < 0)
        return {text.toString(), QString()};
    return {text.first(space).toString(), TrimStart(text.mid(space + 1)).toString()};
}

} // namespace Quenmark
