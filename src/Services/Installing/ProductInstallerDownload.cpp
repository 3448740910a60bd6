// Download and verification: the body streamed into the ".part" file, then size, digest and
// signature, then the move over the final name.

#include "Services/Installing/ProductInstaller.h"

#include "Services/Common/Ascii.h"
#include "Services/Common/OperationCanceled.h"
#include "Services/Installing/DownloadLock.h"
#include "Services/Installing/Sha256.h"

#include "Platform/FileHandle.h"

#include <QUrl>

#include <algorithm>
#include <exception>
#include <limits>
#include <stdexcept>

namespace Quenmark {

namespace {

// What the body sink saw while it wrote the ".part" file.
struct PartFile {
    std::u16string path;
    Platform::FileHandle file;
    qint64 total = 0;     // Content-Length, else the catalog's size
    qint64 count = 0;     // bytes written
    qint64 limit = 0;     // past this the transfer is cut off
    bool opened = false;
    bool writeFailed = false;
    bool overran = false;

    explicit PartFile(const QString& name) : path(name.toStdU16String()) {}

    bool Open()
    {
        // Made fresh for this download alone: an earlier attempt's file, or a link or FIFO left at
        // the name, is removed, never written through. The file stays open through verification
        // and the move, so the bytes checked are the bytes that take the final name.
        Platform::CreatedFile created = Platform::CreateExclusive(path);
        opened = created.Status == Platform::CreateStatus::Created;
        file = std::move(created.File);
        writeFailed = !opened;
        return opened;
    }
};

// A catalog size near the 64-bit limit must not wrap the cut-off around.
qint64 CutOff(qint64 bytes)
{
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    const qint64 expected = std::max<qint64>(bytes, 0);
    return expected > most - ProductInstaller::OverrunMargin ? most : expected + ProductInstaller::OverrunMargin;
}

} // namespace

std::optional<InstallOutcome> ProductInstaller::DownloadAndVerify(const Artifact& artifact, const QString& targetPath,
                                                                  const ProgressSink& progress,
                                                                  std::stop_token stop) const
{
    if (stop.stop_requested())
        throw OperationCanceled();
    // One download of a file at a time, across threads and program instances.
    const DownloadLock lock(targetPath, stop);
    Report(progress, InstallStage::Downloading, 0.0, QStringLiteral("Downloading\u2026"));
    // A folder at the final name could never take the file: nothing is fetched.
    if (Platform::IsFolder(targetPath.toStdU16String()))
        return InstallOutcome::Failed(Describe(DownloadFailure::InputOutput));

    QString file = artifact.File;
    file.replace(u'\\', u'/');
    // Spaces and other characters a URL cannot carry are percent-encoded; existing escapes stay.
    const QString url = QString::fromLatin1(QUrl(m_site.InstallerUrl(file)).toEncoded());
    const QString partPath = targetPath + QStringLiteral(".part");

    PartFile part(partPath);
    part.limit = CutOff(artifact.Bytes);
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
        if (!part.file.WriteAll({reinterpret_cast<const std::uint8_t*>(chunk.data()), std::size_t(chunk.size())})) {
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
        if (!failure && !part.file.Flush())
            failure = DownloadFailure::InputOutput;
    } catch (const OperationCanceled&) {
        throw; // the ".part" file stays; the next attempt replaces it
    } catch (const std::exception&) {
        failure = DownloadFailure::Other;
    }
    if (failure) {
        part.file.Close();
        TryDelete(partPath);
        return InstallOutcome::Failed(Describe(*failure));
    }

    Report(progress, InstallStage::Verifying, std::nullopt, QStringLiteral("Verifying\u2026"));
    const VerificationResult verdict = Verify(part.file, artifact, stop, FinalName(targetPath));
    if (!verdict.Success) {
        part.file.Close();
        TryDelete(partPath);
        return InstallOutcome::Failed(verdict.Message.value_or(Describe(DownloadFailure::Other)));
    }
    // Only the verified file ever takes the final name, and only by this move.
    const Platform::MoveResult moved = Platform::MoveOver(part.file, part.path, targetPath.toStdU16String());
    part.file.Close();
    switch (moved.Status) {
    case Platform::MoveStatus::Moved:
        return std::nullopt;
    case Platform::MoveStatus::TargetIsFolder:
        TryDelete(partPath);
        return InstallOutcome::Failed(Describe(DownloadFailure::InputOutput));
    case Platform::MoveStatus::Replaced:
        // Someone else's file stood at the temporary name: it is not ours to delete.
        return InstallOutcome::Failed(Describe(DownloadFailure::Other));
    case Platform::MoveStatus::Failed:
        break;
    }
    // A refused move is not an expected failure: it propagates.
    throw std::runtime_error("Could not move the download into place at " + targetPath.toStdString() + ": " +
                             moved.Detail);
}

bool ProductInstaller::IsAlreadyValid(const QString& path, const Artifact& artifact, std::stop_token stop) const
{
    const Platform::OpenedFile opened = Platform::OpenForReading(path.toStdU16String());
    switch (opened.Status) {
    case Platform::OpenStatus::Opened:
        break;
    case Platform::OpenStatus::Missing:
    case Platform::OpenStatus::NotRegular: // a link, a folder, a FIFO: never run; a download replaces it
        return false;
    case Platform::OpenStatus::Failed:
        throw std::runtime_error(path.toStdString() + ": " + opened.Detail);
    }
    const std::optional<std::uint64_t> size = opened.File.Size();
    if (!size || qint64(*size) != artifact.Bytes)
        return false;
    return Verify(opened.File, artifact, stop, FinalName(path)).Success;
}

VerificationResult ProductInstaller::Verify(const QString& path, const Artifact& artifact, std::stop_token stop,
                                            const std::optional<QString>& finalName) const
{
    if (stop.stop_requested())
        throw OperationCanceled();
    // A file that vanished or cannot be measured is not an expected failure: it propagates.
    const Platform::OpenedFile opened = Platform::OpenForReading(path.toStdU16String());
    if (opened.Status != Platform::OpenStatus::Opened)
        throw std::runtime_error(path.toStdString() + ": " +
                                 (opened.Detail.empty() ? std::string("not a regular file") : opened.Detail));
    return Verify(opened.File, artifact, stop, finalName ? *finalName : FinalName(path));
}

VerificationResult ProductInstaller::Verify(const Platform::FileHandle& file, const Artifact& artifact,
                                            std::stop_token stop, const QString& finalName) const
{
    if (stop.stop_requested())
        throw OperationCanceled();
    const std::optional<std::uint64_t> measured = file.Size();
    if (!measured)
        throw std::runtime_error("The download could not be measured");
    if (const std::optional<VerificationResult> wrongSize = CheckSize(qint64(*measured), artifact))
        return *wrongSize;

    // Read to the end of the file as it is now: a file cut or grown since it was measured has
    // another digest.
    const QString digest = Sha256::OfFile(file, stop);
    if (!Ascii::EqualsIgnoreCase(digest, artifact.Sha256))
        return VerificationResult::Failed(
            QStringLiteral("The download doesn't match what %1 published (sha256 mismatch). Try again.").arg(m_site.Host()));

    if (artifact.Signed && Ascii::EndsWithIgnoreCase(finalName, u".exe")) {
        if (stop.stop_requested())
            throw OperationCanceled();
        if (VerificationResult signature = m_verifier->Verify(file); !signature.Success)
            return signature;
    }
    // Measured once more: a file cut after its bytes were hashed (the signature's chain check can
    // take seconds) is no longer the file that passed.
    const std::optional<std::uint64_t> after = file.Size();
    if (!after)
        throw std::runtime_error("The download could not be measured");
    return CheckSize(qint64(*after), artifact).value_or(VerificationResult::Passed());
}

std::optional<VerificationResult> ProductInstaller::CheckSize(qint64 size, const Artifact& artifact) const
{
    if (size == artifact.Bytes)
        return std::nullopt;
    return VerificationResult::Failed(QStringLiteral("Downloaded file is %1 bytes; %2 says %3. Try again.")
                                          .arg(GroupDigits(size), m_site.Host(), GroupDigits(artifact.Bytes)));
}

} // namespace Quenmark
