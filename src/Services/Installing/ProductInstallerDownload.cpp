// Download and verification: the body streamed into the ".part" file (going on from an earlier
// attempt's bytes where a record allows), then size, digest and signature of the whole file, then the
// move over the final name.

#include "Services/Installing/ProductInstaller.h"

#include "Services/Common/Ascii.h"
#include "Services/Common/OperationCanceled.h"
#include "Services/Installing/DownloadLock.h"
#include "Services/Installing/PartRecord.h"
#include "Services/Installing/TransferRate.h"
#include "Services/Installing/Sha256.h"

#include "Platform/FileHandle.h"

#include <QUrl>

#include <algorithm>
#include <exception>
#include <limits>
#include <stdexcept>
#include <thread>

namespace Quenmark {

// What the body sink saw while it wrote the ".part" file.
struct ProductInstaller::PartFile {
    std::u16string path;
    Platform::FileHandle file;
    qint64 total = 0;     // the whole file's size: from the response, else the catalog's
    qint64 start = 0;     // bytes already there when the request went out (a resumed file)
    qint64 count = 0;     // bytes in the file
    qint64 limit = 0;     // past this the transfer is cut off
    bool opened = false;
    bool resumed = false; // the file goes on from an earlier attempt's bytes
    bool recorded = false; // a record beside it tells a later attempt how to go on
    bool headSeen = false;
    bool writeFailed = false;
    bool overran = false;
    bool badRange = false; // a partial answer that does not start where we asked
    QByteArray validator;
    TransferRate rate;
    // The digest of the bytes kept from before, read back while the rest arrives, so that a
    // resumed file's check waits only for its new bytes. Declared after `file`: the work ends
    // before the file is closed.
    Sha256::Prefix prefix;
    std::jthread prefixWork;

    explicit PartFile(const QString& name) : path(name.toStdU16String()) {}

    void StartPrefix()
    {
        prefixWork = std::jthread([this](std::stop_token own) { prefix.Hash(file, std::uint64_t(start), own); });
    }
    // Waits for the prefix's digest; when `drop`, stops it and forgets it.
    void EndPrefix(bool drop)
    {
        if (prefixWork.joinable()) {
            if (drop)
                prefixWork.request_stop();
            prefixWork.join();
        }
        if (drop)
            prefix = Sha256::Prefix();
    }

    bool Open()
    {
        EndPrefix(true);
        // Made fresh for this download alone: an earlier attempt's file, or a link or FIFO left at
        // the name, is removed, never written through. The file stays open through verification
        // and the move, so the bytes checked are the bytes that take the final name.
        file.Close();
        resumed = false;
        start = count = 0;
        Platform::CreatedFile created = Platform::CreateExclusive(path);
        opened = created.Status == Platform::CreateStatus::Created;
        file = std::move(created.File);
        writeFailed = !opened;
        return opened;
    }
};

namespace {

// A catalog size near the 64-bit limit must not wrap the cut-off around.
qint64 CutOff(qint64 bytes)
{
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    const qint64 expected = std::max<qint64>(bytes, 0);
    return expected > most - ProductInstaller::OverrunMargin ? most : expected + ProductInstaller::OverrunMargin;
}

// "bytes 100-199/200" (or ".../*"): the first byte and the whole size (-1 when not told).
std::optional<std::pair<qint64, qint64>> ParseContentRange(const QByteArray& value)
{
    if (!Ascii::StartsWithIgnoreCase(QByteArrayView(value), "bytes "))
        return std::nullopt;
    const QByteArray rest = value.mid(6).trimmed();
    const qsizetype dash = rest.indexOf('-');
    const qsizetype slash = rest.indexOf('/');
    if (dash <= 0 || slash <= dash + 1)
        return std::nullopt;
    const auto number = [](QByteArrayView digits) -> qint64 {
        if (digits.isEmpty() || digits.size() > 18)
            return -1;
        for (char c : digits)
            if (c < '0' || c > '9')
                return -1;
        return digits.toLongLong();
    };
    const qint64 first = number(QByteArrayView(rest).first(dash));
    const qint64 last = number(QByteArrayView(rest).sliced(dash + 1, slash - dash - 1));
    const QByteArrayView whole = QByteArrayView(rest).sliced(slash + 1);
    const qint64 size = whole == "*" ? -1 : number(whole);
    if (first < 0 || last < first || (whole != "*" && size <= last))
        return std::nullopt;
    return std::pair{first, size};
}

// The installer's address: the site's downloads and the artifact's `File`, "\\" read as "/".
// Spaces and other characters a URL cannot carry are percent-encoded; existing escapes stay.
QString DownloadUrl(const SiteAddress& site, const Artifact& artifact)
{
    QString file = artifact.File;
    file.replace(u'\\', u'/');
    return QString::fromLatin1(QUrl(site.InstallerUrl(file)).toEncoded());
}

// The file's size now; not an expected failure when it cannot be measured.
qint64 MeasuredSize(const Platform::FileHandle& file)
{
    const std::optional<std::uint64_t> size = file.Size();
    if (!size)
        throw std::runtime_error("The download could not be measured");
    return qint64(*size);
}

// A failure on the way that leaves the bytes so far good to go on from.
bool Resumable(HttpError error)
{
    return error == HttpError::NoConnection || error == HttpError::Timeout || error == HttpError::NameResolution ||
           error == HttpError::Tls;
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

    const QString url = DownloadUrl(m_site, artifact);
    const QString partPath = targetPath + QStringLiteral(".part");
    const QString recordPath = partPath + QStringLiteral(".meta");

    // A resumed file that fails verification is fetched once more from its first byte: the bytes
    // kept from before may be what is wrong.
    for (bool mayResume = true;; mayResume = false) {
        PartFile part(partPath);
        if (std::optional<InstallOutcome> failed = Fetch(artifact, url, part, recordPath, mayResume, progress, stop))
            return failed;

        Report(progress, InstallStage::Verifying, std::nullopt, QStringLiteral("Verifying\u2026"));
        part.EndPrefix(false);
        const VerificationResult verdict = Verify(part.file, artifact, stop, FinalName(targetPath), &part.prefix);
        if (!verdict.Success) {
            part.file.Close();
            TryDelete(partPath);
            TryDelete(recordPath);
            if (part.resumed && mayResume) {
                Report(progress, InstallStage::Downloading, 0.0, QStringLiteral("Downloading\u2026"));
                continue;
            }
            return InstallOutcome::Failed(verdict.Message.value_or(Describe(DownloadFailure::Other)));
        }
        return MoveIntoPlace(part, targetPath, recordPath);
    }
}

std::optional<InstallOutcome> ProductInstaller::MoveIntoPlace(PartFile& part, const QString& targetPath,
                                                              const QString& recordPath) const
{
    // Only the verified file ever takes the final name, and only by this move.
    const Platform::MoveResult moved = Platform::MoveOver(part.file, part.path, targetPath.toStdU16String());
    part.file.Close();
    switch (moved.Status) {
    case Platform::MoveStatus::Moved:
        TryDelete(recordPath);
        return std::nullopt;
    case Platform::MoveStatus::TargetIsFolder:
        TryDelete(QString::fromStdU16String(part.path));
        TryDelete(recordPath);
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

std::optional<InstallOutcome> ProductInstaller::Fetch(const Artifact& artifact, const QString& url, PartFile& part,
                                                      const QString& recordPath, bool mayResume,
                                                      const ProgressSink& progress, std::stop_token stop) const
{
    const QString partPath = QString::fromStdU16String(part.path);
    part.limit = CutOff(artifact.Bytes);

    // An earlier attempt's file goes on where it ended when its record matches this artifact and
    // the file is a plain file of ours, no longer than the whole; anything else starts afresh.
    if (mayResume) {
        const std::optional<PartRecord> record = PartRecord::Read(recordPath);
        if (record && record->Url == url && record->Sha256 == artifact.Sha256 && record->Bytes == artifact.Bytes &&
            !record->Validator.isEmpty()) {
            Platform::OpenedFile opened = Platform::OpenForAppending(part.path);
            const std::optional<std::uint64_t> size =
                opened.Status == Platform::OpenStatus::Opened ? opened.File.Size() : std::nullopt;
            if (size && *size > 0 && *size <= std::uint64_t(std::max<qint64>(artifact.Bytes, 0))) {
                part.file = std::move(opened.File);
                part.opened = part.resumed = part.recorded = true;
                part.start = part.count = qint64(*size);
                part.total = artifact.Bytes;
                part.validator = record->Validator;
            }
        }
    }
    if (!part.resumed)
        TryDelete(recordPath); // describes no file we go on from
    else if (part.count == artifact.Bytes)
        return std::nullopt; // all there (the last attempt ended before the move): verify it
    else
        part.StartPrefix();

    HttpRequest request;
    request.Url = url;
    request.Timeout = std::chrono::milliseconds(0); // the body is limited by the caller's cancellation only
    request.HeaderTimeout = m_headerTimeout;
    request.DecodeContent = false;                  // the bytes on disk are the bytes the site sent
    request.ReceiveBufferBytes = long(CopyBufferBytes);
    request.MaxBodyBytes = std::numeric_limits<qint64>::max();
    if (part.resumed)
        request.Headers = {{"Range", "bytes=" + QByteArray::number(part.start) + '-'}, {"If-Range", part.validator}};
    request.OnHead = [&](const HttpResponse& head) {
        part.headSeen = true;
        if (head.StatusCode == 206) {
            const auto range = ParseContentRange(head.Header("Content-Range"));
            if (!part.resumed || !range || range->first != part.start) {
                part.badRange = true;
                return false;
            }
            part.total = range->second >= 0            ? range->second
                         : head.ContentLength >= 0     ? part.start + head.ContentLength
                                                       : artifact.Bytes;
        } else {
            // A whole answer (the server ignores ranges, or the file changed): from the first byte.
            part.total = head.ContentLength >= 0 ? head.ContentLength : artifact.Bytes;
            part.recorded = false;
            if (!part.Open())
                return true; // the body sink reports the failure
            const QByteArray validator = PartRecord::ValidatorOf(head.Header("ETag"), head.Header("Last-Modified"));
            part.recorded = !validator.isEmpty() &&
                            PartRecord{url, artifact.Sha256, artifact.Bytes, validator}.Write(recordPath);
        }
        part.rate.Add(TransferRate::Clock::now(), part.count);
        return true;
    };
    request.OnBody = [&](QByteArrayView chunk) {
        if (part.writeFailed)
            return false;
        if (!part.file.WriteAll({reinterpret_cast<const std::uint8_t*>(chunk.data()), std::size_t(chunk.size())})) {
            part.writeFailed = true;
            return false;
        }
        part.count += chunk.size();
        if (part.total > 0) {
            part.rate.Add(TransferRate::Clock::now(), part.count);
            Report(progress, InstallStage::Downloading, double(part.count) * 100.0 / double(part.total),
                   part.rate.DownloadingText(part.count, part.total));
        }
        if (part.count > part.limit) {
            part.overran = true; // complete as far as we care: the size check will refuse it
            return false;
        }
        return true;
    };

    std::optional<DownloadFailure> failure;
    bool keep = false;
    try {
        const HttpResponse response = m_http->Get(request, stop);
        if (part.writeFailed)
            failure = DownloadFailure::InputOutput;
        else if (part.badRange)
            failure = DownloadFailure::Exchange;
        else if (!response.Ok() && !part.overran) {
            failure = ClassifyHttpError(response.Error);
            keep = Resumable(response.Error);
        } else if (!part.headSeen && response.StatusCode == 206)
            failure = DownloadFailure::Exchange; // a partial answer with nothing in it
        else if (!part.headSeen && part.resumed && !part.Open()) // an empty whole answer
            failure = DownloadFailure::InputOutput;
        else if (!part.opened && !part.Open()) // an empty body still makes an (empty) file
            failure = DownloadFailure::InputOutput;
        if (!failure && !part.file.Flush())
            failure = DownloadFailure::InputOutput;
    } catch (const OperationCanceled&) {
        throw; // the ".part" file and its record stay; the next attempt goes on from them
    } catch (const std::exception&) {
        failure = DownloadFailure::Other;
    }
    if (failure) {
        part.EndPrefix(true);
        part.file.Close();
        // A connection lost on the way leaves bytes worth keeping when a record says where they
        // came from; any other failure starts the next attempt afresh.
        if (!(keep && part.recorded && part.count > 0)) {
            TryDelete(partPath);
            TryDelete(recordPath);
        }
        return InstallOutcome::Failed(Describe(*failure));
    }
    return std::nullopt;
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

VerificationResult ProductInstaller::Verify(const Platform::FileHandle& file, const Artifact& artifact,
                                            std::stop_token stop, const QString& finalName,
                                            const Sha256::Prefix* prefix) const
{
    if (stop.stop_requested())
        throw OperationCanceled();
    if (std::optional<VerificationResult> wrongSize = CheckSize(MeasuredSize(file), artifact))
        return *wrongSize;
    if (std::optional<VerificationResult> wrongDigest = CheckDigest(file, artifact, stop, prefix))
        return *wrongDigest;
    if (std::optional<VerificationResult> notOurs = CheckSignature(file, artifact, finalName, stop))
        return *notOurs;
    // Measured once more: a file cut after its bytes were hashed (the signature's chain check can
    // take seconds) is no longer the file that passed.
    return CheckSize(MeasuredSize(file), artifact).value_or(VerificationResult::Passed());
}

std::optional<VerificationResult> ProductInstaller::CheckSize(qint64 size, const Artifact& artifact) const
{
    if (size == artifact.Bytes)
        return std::nullopt;
    return VerificationResult::Failed(QStringLiteral("Downloaded file is %1 bytes; %2 says %3. Try again.")
                                          .arg(GroupDigits(size), m_site.Host(), GroupDigits(artifact.Bytes)));
}

std::optional<VerificationResult> ProductInstaller::CheckDigest(const Platform::FileHandle& file,
                                                                const Artifact& artifact, std::stop_token stop,
                                                                const Sha256::Prefix* prefix) const
{
    // Read to the end of the file as it is now: a file cut or grown since it was measured has
    // another digest.
    const QString digest = prefix ? Sha256::OfFile(file, *prefix, stop) : Sha256::OfFile(file, stop);
    if (Ascii::EqualsIgnoreCase(digest, artifact.Sha256))
        return std::nullopt;
    return VerificationResult::Failed(
        QStringLiteral("The download doesn't match what %1 published (sha256 mismatch). Try again.").arg(m_site.Host()));
}

std::optional<VerificationResult> ProductInstaller::CheckSignature(const Platform::FileHandle& file,
                                                                   const Artifact& artifact, const QString& finalName,
                                                                   std::stop_token stop) const
{
    if (!artifact.Signed || !Ascii::EndsWithIgnoreCase(finalName, u".exe"))
        return std::nullopt;
    if (stop.stop_requested())
        throw OperationCanceled();
    if (VerificationResult signature = m_verifier->Verify(file); !signature.Success)
        return signature;
    return std::nullopt;
}

} // namespace Quenmark
