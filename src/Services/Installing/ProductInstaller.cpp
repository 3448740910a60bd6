// The service's small parts: construction, the ...Async wrappers, messages and names.

#include "Services/Installing/ProductInstaller.h"

#include "Services/Common/SafeFileName.h"
#include "Services/Installing/Sha256.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdlib>

namespace Quenmark {

ProductInstaller::ProductInstaller(QString siteBase, QString downloadsFolder, std::chrono::milliseconds headerTimeout,
                                   AuthenticodeVerifier verifier)
    : m_site(std::move(siteBase))
    , m_downloadsFolder(std::move(downloadsFolder))
    , m_headerTimeout(headerTimeout)
    , m_verifier(std::make_shared<const AuthenticodeVerifier>(std::move(verifier)))
    , m_http(std::make_shared<const HttpClient>())
{
}

// Each wrapper copies the service (sharing its HTTP client) and its arguments into the task, so
// the operation keeps what it needs even when the caller's objects go away. The launching ones
// give the pool thread back once the program has started: their task yields the future of the
// program's exit, which unwrap() passes on.
QFuture<InstallOutcome> ProductInstaller::RunAsync(const QString& productId, const Artifact& artifact,
                                                   ProgressSink progress, std::stop_token stop, bool isSelf,
                                                   std::optional<MacInstallDestination>,
                                                   AfterStoppedWait afterStoppedWait, LaunchGate gate) const
{
    return QtConcurrent::run([self = *this, productId, artifact, progress = std::move(progress), stop, isSelf,
                              afterStoppedWait = std::move(afterStoppedWait), gate = std::move(gate)] {
        return self.StartRun(productId, artifact, progress, stop, isSelf, afterStoppedWait, gate);
    }).unwrap();
}

QFuture<InstallOutcome> ProductInstaller::UninstallAsync(const QString& uninstallCommand, ProgressSink progress,
                                                         std::stop_token stop, AfterStoppedWait afterStoppedWait) const
{
    return QtConcurrent::run([self = *this, uninstallCommand, progress = std::move(progress), stop,
                              afterStoppedWait = std::move(afterStoppedWait)] {
        return self.StartUninstall(uninstallCommand, progress, stop, afterStoppedWait);
    }).unwrap();
}

QFuture<QString> ProductInstaller::ComputeSha256Async(const QString& path, std::stop_token stop)
{
    return QtConcurrent::run([path, stop] { return Sha256::OfFile(path, stop); });
}

void ProductInstaller::TryDelete(const QString& path)
{
    QFile::remove(path);
}

QString ProductInstaller::Describe(DownloadFailure failure) const
{
    switch (failure) {
    case DownloadFailure::Exchange:
        return QStringLiteral("Couldn't download \u2014 no connection to %1.").arg(m_site.Host());
    case DownloadFailure::Timeout:
        return QStringLiteral("The download took too long.");
    case DownloadFailure::InputOutput:
        return QStringLiteral("Couldn't write the download to disk.");
    case DownloadFailure::Other:
        break;
    }
    return QStringLiteral("Something went wrong downloading the installer.");
}

QString ProductInstaller::FormatBytes(qint64 count)
{
    // Whole-number arithmetic, so that halves round away from zero exactly.
    if (count < 1000000) {
        const qint64 kilo = count >= 0 ? (count + 500) / 1000 : -((-count + 500) / 1000);
        return QString::number(kilo) + QStringLiteral(" KB");
    }
    // Gigabytes from 1,000,000,000 on: sample libraries run to several.
    const bool giga = count >= 1000000000;
    const qint64 tenth = giga ? 100000000 : 100000;
    const qint64 tenths = count / tenth + (count % tenth >= tenth / 2 ? 1 : 0);
    return QString::number(tenths / 10) + u'.' + QString::number(tenths % 10) +
           (giga ? QStringLiteral(" GB") : QStringLiteral(" MB"));
}

QString ProductInstaller::GroupDigits(qint64 count)
{
    const QString digits = QString::number(count < 0 ? -(count + 1) + 1ULL : quint64(count));
    QString grouped;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += u',';
        grouped += digits[i];
    }
    return count < 0 ? u'-' + grouped : grouped;
}

QString ProductInstaller::FinalName(const QString& file)
{
    QString path = file;
    path.replace(u'\\', u'/');
    return path.mid(path.lastIndexOf(u'/') + 1);
}

std::optional<QString> ProductInstaller::TargetPath(const QString& productId, const Artifact& artifact) const
{
    const std::optional<QString> folder = SafeFileName::JoinInside(m_downloadsFolder, productId);
    if (!folder)
        return std::nullopt;
    return SafeFileName::JoinInside(*folder, FinalName(artifact.File));
}

} // namespace Quenmark
