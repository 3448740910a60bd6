// Starting installers and registered uninstallers through the shell, and waiting for them.

#include "Services/Installing/ProductInstaller.h"

#include "Services/Common/Blank.h"
#include "Services/Common/OperationCanceled.h"
#include "Services/Installing/DownloadLock.h"

#include "Platform/KnownFolders.h"
#include "Platform/Shell.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace Quenmark {

namespace {

QStringView TrimStart(QStringView text)
{
    while (!text.isEmpty() && text.front().isSpace())
        text = text.mid(1);
    return text;
}

} // namespace

InstallOutcome ProductInstaller::Run(const Artifact& artifact, const ProgressSink& progress, std::stop_token stop,
                                     bool isSelf) const
{
    if (stop.stop_requested())
        throw OperationCanceled();
    if (!QDir().mkpath(m_downloadsFolder))
        throw std::runtime_error(("Could not create the downloads folder " + m_downloadsFolder).toStdString());

    // A final name that is not one plain file-name component would land outside the folder.
    const std::optional<QString> target = TargetPath(artifact);
    if (!target)
        return InstallOutcome::Failed(Describe(DownloadFailure::Other));

    DownloadLock lock(*target, stop); // until the installer has started: then another install may reuse the file
    if (IsAlreadyValid(*target, artifact, stop)) {
        Report(progress, InstallStage::Verifying, 100.0, QStringLiteral("Already downloaded and verified."));
    } else if (std::optional<InstallOutcome> failed = DownloadAndVerify(artifact, *target, progress, stop)) {
        return *failed;
    }

    Report(progress, InstallStage::Launching, std::nullopt, QStringLiteral("Starting the installer\u2026"));
    return LaunchAndWait(*target, QString(), QStringLiteral("Could not start the installer."),
                         QStringLiteral("Installer is running \u2014 follow its prompts."), lock.ReleasedOnceWaiting(progress), stop, !isSelf);
}

InstallOutcome ProductInstaller::Uninstall(const QString& uninstallCommand, const ProgressSink& progress,
                                           std::stop_token stop) const
{
    if (stop.stop_requested())
        throw OperationCanceled();
    const auto [program, arguments] = SplitCommand(uninstallCommand);
    const InstallOutcome missing =
        InstallOutcome::Failed(QStringLiteral("The uninstaller isn't where the registry says it is."));
    if (Blank::IsBlank(program))
        return missing;
    // The registry names a Windows path; on Linux it lies inside the Wine prefix. A relative path
    // is taken relative to the current directory only, never looked up on the search path.
    const QString local = QString::fromStdString(Platform::ToLocalPath(program.toStdU16String()));
    const QFileInfo file(local);
    if (!file.exists() || file.isDir())
        return missing;

    Report(progress, InstallStage::Launching, std::nullopt, QStringLiteral("Starting the uninstaller\u2026"));
    return LaunchAndWait(program, arguments, QStringLiteral("Could not start the uninstaller."),
                         QStringLiteral("Uninstaller is running \u2014 follow its prompts."), progress, stop, true);
}

InstallOutcome ProductInstaller::LaunchAndWait(const QString& program, const QString& arguments,
                                               const QString& noProcessMessage, const QString& waitingMessage,
                                               const ProgressSink& progress, std::stop_token stop, bool wait) const
{
    if (stop.stop_requested())
        throw OperationCanceled();
    Platform::StartResult started = Platform::StartThroughShell(program.toStdU16String(), arguments.toStdU16String());
    switch (started.Status) {
    case Platform::StartStatus::Started:
        break;
    case Platform::StartStatus::NoProcess:
        return InstallOutcome::Failed(noProcessMessage);
    case Platform::StartStatus::ElevationCancelled:
        return InstallOutcome::Failed(QStringLiteral("The elevation prompt was cancelled."));
    case Platform::StartStatus::Failed:
        return InstallOutcome::Failed(Describe(DownloadFailure::Other));
    }
    if (wait) {
        Report(progress, InstallStage::WaitingForInstaller, std::nullopt, waitingMessage);
        switch (started.Program->WaitForExit(stop)) {
        case Platform::WaitStatus::Exited:
            break;
        case Platform::WaitStatus::Stopped:
            throw OperationCanceled(); // the program keeps running
        case Platform::WaitStatus::Failed:
            return InstallOutcome::Failed(Describe(DownloadFailure::Other));
        }
    }
    started.Program.reset(); // releases the handle only
    return InstallOutcome::Succeeded();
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
