// Download and verification: the body streamed into the ".part" file, then size, digest and
// signature, then the move over the final name.

#include "Services/Installing/ProductInstaller.h"

#include "Services/Common/Ascii.h"
#include "Services/Common/OperationCanceled.h"
#include "Services/Installing/Sha256.h"

#include <QFile>
#include <QUrl>

#include <exception>
#include <filesystem>
#include <limits>

namespace Quenmark {

namespace {

std::filesystem::path FsPath(const QString& path)
{
    return std::filesystem::path(path.toStdU16String());
}

// What the body sink saw while it wrote the ".part" file.
struct PartFile {
    QFile file;
    qint64 total = 0;     // Content-Length, else the catalog's size
    qint64 count = 0;     // bytes written
    qint64 limit = 0;     // past this the transfer is cut off
    bool opened = false;
    bool writeFailed = false;
    bool overran = false;

    explicit PartFile(const QString& path) : file(path) {}

    bool Open()
    {
        // Replaces an earlier attempt's file from the first byte. Unbuffered: every chunk goes
        // straight to the system, so there is exactly one buffer, the transfer's.
        opened = file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
        writeFailed = !opened;
        return opened;
    }
};

} // namespace

std::optional<InstallOutcome> ProductInstaller::DownloadAndVerify(const Artifact& artifact, const QString& targetPath,
                                                                  const ProgressSink& progress,
                                                                  std::stop_token stop) const
{
    if (stop.stop_requested())
        throw OperationCanceled();
    Report(progress, InstallStage::Downloading, 0.0, QStringLiteral("Downloading\u2026"));

    QString file = artifact.File;
    file.replace(u'\\', u'/');
    // Spaces and other characters a URL cannot carry are percent-encoded; existing escapes stay.
    const QString url = QString::fromLatin1(QUrl(m_site.InstallerUrl(file)).toEncoded());
    const QString partPath = targetPath + QStringLiteral(".part");

    PartFile part(partPath);
    part.limit = std::max<qint64>(artifact.Bytes, 0) + OverrunMargin;
    HttpRequest request;
    request.Url = url;
    request.Timeout = std::chrono::milliseconds(0); // the body is limited by the caller's cancellation only
    request.HeaderTimeout = m_headerTimeout;
    request.DecodeContent = false;                  // the bytes on disk are the bytes the site sent
    request.ReceiveBufferBytes = long(CopyBufferBytes);
    request.MaxBodyBytes = std::numeric_limits<qint64>::max();
    request.OnBodyStart = [&](qint64 declared) {
        part.total = declared >= 0 ? declared : artifact.Bytes;
        part.Open();
    };
    request.OnBody = [&](QByteArrayView chunk) {
        if (part.writeFailed)
            return false;
        if (part.file.write(chunk.data(), chunk.size()) != chunk.size()) {
            part.writeFailed = true;
            return false;
        }
        part.count += chunk.size();
        if (part.total > 0)
            Report(progress, InstallStage::Downloading, double(part.count) * 100.0 / double(part.total),
                   QStringLiteral("Downloading\u2026 ") + FormatBytes(part.count) + QStringLiteral(" / ") +
                       FormatBytes(part.total));
        if (part.count > part.limit) {
            part.overran = true; // complete as far as we care: the size check will refuse it
            return false;
        }
        return true;
    };

    std::optional<DownloadFailure> failure;
    try {
        const HttpResponse response = m_http->Get(request, stop);
        if (part.writeFailed)
            failure = DownloadFailure::InputOutput;
        else if (!response.Ok() && !part.overran)
            failure = ClassifyHttpError(response.Error);
        else if (!part.opened && !part.Open()) // an empty body still makes an (empty) file
            failure = DownloadFailure::InputOutput;
        if (!failure && !part.file.flush())
            failure = DownloadFailure::InputOutput;
        part.file.close();
        if (!failure && part.file.error() != QFileDevice::NoError)
            failure = DownloadFailure::InputOutput;
    } catch (const OperationCanceled&) {
        throw; // the ".part" file stays; the next attempt replaces it
    } catch (const std::exception&) {
        failure = DownloadFailure::Other;
    }
    if (failure) {
        part.file.close();
        TryDelete(partPath);
        return InstallOutcome::Failed(Describe(*failure));
    }

    Report(progress, InstallStage::Verifying, std::nullopt, QStringLiteral("Verifying\u2026"));
    const VerificationResult verdict = Verify(partPath, artifact, stop, FinalName(targetPath));
    if (!verdict.Success) {
        TryDelete(partPath);
        return InstallOutcome::Failed(verdict.Message.value_or(Describe(DownloadFailure::Other)));
    }
    // Only a verified file ever takes the final name; a refused move propagates.
    std::filesystem::rename(FsPath(partPath), FsPath(targetPath));
    return std::nullopt;
}

bool ProductInstaller::IsAlreadyValid(const QString& path, const Artifact& artifact, std::stop_token stop) const
{
    std::error_code error;
    const auto status = std::filesystem::status(FsPath(path), error);
    if (!std::filesystem::exists(status))
        return false;
    if (qint64(std::filesystem::file_size(FsPath(path))) != artifact.Bytes)
        return false;
    return Verify(path, artifact, stop).Success;
}

VerificationResult ProductInstaller::Verify(const QString& path, const Artifact& artifact, std::stop_token stop,
                                            const std::optional<QString>& finalName) const
{
    if (stop.stop_requested())
        throw OperationCanceled();
    // A file that vanished or cannot be measured is not an expected failure: it propagates.
    const qint64 size = qint64(std::filesystem::file_size(FsPath(path)));
    if (size != artifact.Bytes)
        return VerificationResult::Failed(QStringLiteral("Downloaded file is %1 bytes; %2 says %3. Try again.")
                                              .arg(GroupDigits(size), m_site.Host(), GroupDigits(artifact.Bytes)));

    const QString digest = Sha256::OfFile(path, stop);
    if (!Ascii::EqualsIgnoreCase(digest, artifact.Sha256))
        return VerificationResult::Failed(
            QStringLiteral("The download doesn't match what %1 published (sha256 mismatch). Try again.").arg(m_site.Host()));

    const QString name = finalName ? *finalName : FinalName(path);
    if (artifact.Signed && Ascii::EndsWithIgnoreCase(name, u".exe")) {
        if (stop.stop_requested())
            throw OperationCanceled();
        return m_verifier->Verify(path);
    }
    return VerificationResult::Passed();
}

} // namespace Quenmark
