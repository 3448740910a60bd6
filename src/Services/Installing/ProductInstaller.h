#pragma once

#include "BuildConfig.h"
#include "Platform/FileHandle.h"
#include "Services/Catalog/Catalog.h"
#include "Services/Common/DataFolders.h"
#include "Services/Common/HttpClient.h"
#include "Services/Common/SiteAddress.h"
#include "Services/Installing/AuthenticodeVerifier.h"
#include "Services/Installing/DownloadFailure.h"
#include "Services/Installing/InstallOutcome.h"
#include "Services/Installing/InstallProgress.h"
#include "Services/Installing/Sha256.h"
#include "Services/Installing/VerificationResult.h"
#include "Services/Status/DetectedInstall.h"

#include <QFuture>
#include <QString>
#include <QStringView>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

namespace Quenmark {

// The installer service: brings a catalog artifact's installer into the downloads folder and
// proves it is the announced file (size, SHA-256, and for signed ".exe" files the maker's
// signature), reuses a verified copy, starts installers and registered uninstallers through the
// shell and waits for them.
//
// Expected failures end as an InstallOutcome with the user's sentence; a cancellation through the
// caller's stop token propagates as OperationCanceled (a download's ".part" file stays for the next
// attempt to replace); the few unexpected failures (a downloads folder that cannot be created, a
// verified file that cannot be read or moved) propagate as exceptions.
//
// Copies share one HTTP client and are otherwise immutable; every operation is safe to run on
// several threads at once, each on its own files. Each ...Async operation runs its blocking
// counterpart on the thread pool; progress reports come from that thread, in order. Waiting for
// a started installer or uninstaller holds no thread: the pool thread is free once the program
// has started, and the future finishes from the platform's waiting thread.
class ProductInstaller {
public:
    explicit ProductInstaller(QString siteBase = QString::fromUtf8(Build::SiteBase),
                              QString downloadsFolder = DataFolders::Default() + QStringLiteral("/Downloads"),
                              std::chrono::milliseconds headerTimeout = std::chrono::minutes(15),
                              AuthenticodeVerifier verifier = AuthenticodeVerifier());

    // Called once, from any thread, when a program whose wait the caller stopped (through the stop
    // token, after the program had started) has exited, and on Linux after the Wine server has had
    // its time to write the registry: the moment a detection sees what that program did. Never
    // called when the wait ended with the program's exit, when nothing was started, or for the
    // program's own installer (which is not waited for). It runs on a waiting thread of the
    // platform layer: keep it short (post to the thread that needs it). It may run before the
    // future reports the cancellation, and never runs when the program never exits.
    using AfterStoppedWait = std::function<void()>;

    // Awaited by RunAsync between the verified file and the installer's start: called once, on a
    // pool thread, when the file has passed its checks; the installer starts when the future it
    // returns finishes. A stop request while it is awaited, or a cancelled future, ends the run as
    // cancelled (OperationCanceled); a future that fails ends it with that failure. Either way
    // nothing is started. No thread is held while it is awaited.
    // Lets a caller that runs several installs download them side by side and start them one at a
    // time. Once the gate opens, the file is checked again before it is started, so the file
    // started is the file verified whatever happened to the folder meanwhile.
    using LaunchGate = std::function<QFuture<void>()>;

    // Reuse or download and verify, then start the installer; waits for it unless it is the
    // program's own installer. The installer lives in a folder of its own per product id, so that
    // products whose files share a final name never overwrite each other's verified copy. The
    // macOS destination is not used on Windows. The future finishes when the installer has exited;
    // no thread is held while it runs. With a `gate`, the start waits for it (see LaunchGate).
    QFuture<InstallOutcome> RunAsync(const QString& productId, const Artifact& artifact, ProgressSink progress,
                                     std::stop_token stop, bool isSelf = false,
                                     std::optional<MacInstallDestination> macDestination = std::nullopt,
                                     AfterStoppedWait afterStoppedWait = {}, LaunchGate gate = {}) const;
    InstallOutcome Run(const QString& productId, const Artifact& artifact, const ProgressSink& progress,
                       std::stop_token stop, bool isSelf = false, AfterStoppedWait afterStoppedWait = {}) const;

    // Starts the uninstaller the product registered and waits for it.
    QFuture<InstallOutcome> UninstallAsync(const QString& uninstallCommand, ProgressSink progress, std::stop_token stop,
                                           AfterStoppedWait afterStoppedWait = {}) const;
    InstallOutcome Uninstall(const QString& uninstallCommand, const ProgressSink& progress, std::stop_token stop,
                             AfterStoppedWait afterStoppedWait = {}) const;

    // A command line split into program and arguments (empty when there are none).
    static std::pair<QString, QString> SplitCommand(QStringView commandLine);

    // Downloads into `targetPath` (its folder must exist) and verifies; nothing on success, with
    // the verified file at `targetPath`. The ".part" file is held open until the verified file
    // takes the final name; other downloads of the same file, in this process or another, wait for
    // it (see DownloadLock). An earlier attempt's ".part" (cancelled, cut off, or left by a closed
    // program) goes on with a range request guarded by `If-Range`, when its record
    // ("<name>.part.meta") matches the artifact and it is a plain file of ours no longer than the
    // whole; otherwise it is made fresh. The whole file is always verified; a resumed file that
    // fails is deleted and fetched once more from the first byte before the failure is told.
    std::optional<InstallOutcome> DownloadAndVerify(const Artifact& artifact, const QString& targetPath,
                                                    const ProgressSink& progress, std::stop_token stop) const;

    // Whether a regular file exists at `path` (a link, a folder or a FIFO there does not count) and
    // passes verification, read through one open handle. Reports nothing, deletes nothing.
    bool IsAlreadyValid(const QString& path, const Artifact& artifact, std::stop_token stop) const;

    // Size, then digest, then (for a signed artifact whose final name ends in ".exe") signature,
    // on an open file read through its handle alone: the bytes checked are the bytes held open,
    // whatever happens to the file's name meanwhile. `finalName` is the name the file will have (a
    // ".part" file's differs). A complete `prefix` of the same file spares reading its bytes again
    // for the digest.
    VerificationResult Verify(const Platform::FileHandle& file, const Artifact& artifact, std::stop_token stop,
                              const QString& finalName, const Sha256::Prefix* prefix = nullptr) const;

    static QFuture<QString> ComputeSha256Async(const QString& path, std::stop_token stop);

    // Deletes the file; every failure is ignored.
    static void TryDelete(const QString& path);
    // The user's sentence for a failure.
    QString Describe(DownloadFailure failure) const;
    // "12 KB", "123.5 MB", "1.2 GB": decimal units, half away from zero, "." as the decimal separator.
    static QString FormatBytes(qint64 count);
    // "12,345,678" whatever the locale.
    static QString GroupDigits(qint64 count);

    // The installer's name in the downloads folder: the last segment of `File`, "\" read as "/".
    static QString FinalName(const QString& file);
    // The downloads folder, the product id's folder and the final name; nothing when the id or the
    // name is not one plain file-name component (either could otherwise point outside the folder).
    std::optional<QString> TargetPath(const QString& productId, const Artifact& artifact) const;

    // One buffer's worth of body at a time.
    static constexpr qsizetype CopyBufferBytes = 81920;
    // A body that runs this far past the catalog's size is cut off: it can only fail the size
    // check, and it must not fill the disk on the way.
    static constexpr qint64 OverrunMargin = qint64(1024) * 1024;

private:
    struct PartFile;
    // One request into the ".part" file: a failure's outcome, or nothing with the body in `part`.
    std::optional<InstallOutcome> Fetch(const Artifact& artifact, const QString& url, PartFile& part,
                                        const QString& recordPath, bool mayResume, const ProgressSink& progress,
                                        std::stop_token stop) const;
    // The verified ".part" file takes the final name: nothing on success, a failure's outcome, or
    // an exception for a move the system refuses.
    std::optional<InstallOutcome> MoveIntoPlace(PartFile& part, const QString& targetPath,
                                                const QString& recordPath) const;
    // Verify's checks, each a failure or nothing when the file passes it: the size is the
    // catalog's, the SHA-256 the catalog's, and a signed ".exe" carries the maker's signature.
    std::optional<VerificationResult> CheckSize(qint64 size, const Artifact& artifact) const;
    std::optional<VerificationResult> CheckDigest(const Platform::FileHandle& file, const Artifact& artifact,
                                                  std::stop_token stop, const Sha256::Prefix* prefix) const;
    std::optional<VerificationResult> CheckSignature(const Platform::FileHandle& file, const Artifact& artifact,
                                                     const QString& finalName, std::stop_token stop) const;
    // The bodies of Run, Uninstall and the start they share: everything up to the program's start
    // runs on the calling thread; the future finishes when the program has exited.
    QFuture<InstallOutcome> StartRun(const QString& productId, const Artifact& artifact, const ProgressSink& progress,
                                     std::stop_token stop, bool isSelf, AfterStoppedWait afterStoppedWait,
                                     LaunchGate gate = {}) const;
    QFuture<InstallOutcome> StartUninstall(const QString& uninstallCommand, const ProgressSink& progress,
                                           std::stop_token stop, AfterStoppedWait afterStoppedWait) const;
    QFuture<InstallOutcome> StartAndWatch(const QString& program, const QString& arguments,
                                          const QString& noProcessMessage, const QString& waitingMessage,
                                          const ProgressSink& progress, std::stop_token stop, bool wait,
                                          AfterStoppedWait afterStoppedWait) const;

    SiteAddress m_site;
    QString m_downloadsFolder;
    std::chrono::milliseconds m_headerTimeout;
    std::shared_ptr<const AuthenticodeVerifier> m_verifier;
    std::shared_ptr<const HttpClient> m_http;
};

} // namespace Quenmark
