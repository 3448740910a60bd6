#pragma once

#include "Services/Pictures/ProductArtService.h"
#include "Services/Installing/ProductInstaller.h"
#include "Services/Status/DetectedInstall.h"
#include "Services/Status/ProductStatus.h"
#include "ViewModels/AsyncCommand.h"
#include "ViewModels/Command.h"
#include "ViewModels/ProductOperation.h"
#include "ViewModels/RowContext.h"

#include <QFuture>
#include <QImage>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>

#include <chrono>
#include <cmath>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace Quenmark {

// One line of the product list: a product, an add-on of one, or the program's own pending update.
// Shows its status (which never changes: a refresh keeps the row while its product is unchanged and
// replaces the whole row otherwise), runs the row's actions
// through the installer service with their confirmations, progress, failure message and
// cancellation, and asks the main view model to refresh after a successful action. Lives on the
// user-interface thread; progress from worker threads is handed over to it in order.
//
// The action state (busy, progress, confirmations, error, the running installer) is the product's
// ProductOperation, shared with the rows that later refreshes build for the same product: a
// refresh never loses a running action, and a busy product cannot be started twice.
//
// Notifications: Qt has no "changing" signal. A change stores the value, then emits the property's
// changed signal and then those of its dependents, in the order the rules list them; the command
// re-announcements follow. Setting an unchanged value emits nothing.
class ProductRowViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Rows are built by the main view model.")

    Q_PROPERTY(QImage Screenshot READ ScreenshotImage NOTIFY screenshotChanged)
    Q_PROPERTY(bool HasScreenshot READ HasScreenshot NOTIFY screenshotChanged)
    Q_PROPERTY(bool IsBusy READ IsBusy NOTIFY isBusyChanged)
    Q_PROPERTY(double Percent READ Percent NOTIFY percentChanged)
    Q_PROPERTY(bool Indeterminate READ Indeterminate NOTIFY indeterminateChanged)
    // The progress line; worth showing while IsBusy or IsInstallerRunning. After the program's own
    // update has started it reads "The Installer will close to finish the update" (still busy).
    Q_PROPERTY(QString StatusMessage READ StatusMessage NOTIFY statusMessageChanged)
    // The last action's failure; kept across refreshes until the product's next action clears it.
    Q_PROPERTY(QString OperationError READ OperationErrorText NOTIFY operationErrorChanged)
    Q_PROPERTY(bool HasOperationError READ HasOperationError NOTIFY hasOperationErrorChanged)
    Q_PROPERTY(bool IsConfirmingUninstall READ IsConfirmingUninstall NOTIFY isConfirmingUninstallChanged)
    Q_PROPERTY(bool IsConfirmingBreakingUpdate READ IsConfirmingBreakingUpdate NOTIFY isConfirmingBreakingUpdateChanged)
    // Both false while the product is busy or its installer still runs.
    Q_PROPERTY(bool ShowUninstallLink READ ShowUninstallLink NOTIFY showUninstallLinkChanged)
    Q_PROPERTY(bool ShowGetIt READ ShowGetIt NOTIFY showGetItChanged)
    // True while an installer or uninstaller of this product runs: the action waits for it (show an
    // indeterminate, busy bar), or the wait was cancelled and the program has not exited yet. In
    // that second case IsBusy is false, StatusMessage reads "The installer is still running", the
    // product cannot be started or uninstalled again, and when the program exits the list is
    // refreshed (IsInstallerRunning turns false).
    Q_PROPERTY(bool IsInstallerRunning READ IsInstallerRunning NOTIFY isInstallerRunningChanged)

    Q_PROPERTY(QString Name READ Name CONSTANT)
    Q_PROPERTY(QString StatusText READ StatusText CONSTANT)
    Q_PROPERTY(QString KindLabel READ KindLabel CONSTANT)
    Q_PROPERTY(QString InstalledVersion READ InstalledVersion CONSTANT)
    Q_PROPERTY(QString AvailableVersion READ AvailableVersion CONSTANT)
    Q_PROPERTY(bool IsNewProduct READ IsNewProduct CONSTANT)
    Q_PROPERTY(bool IsUpdate READ IsUpdate CONSTANT)
    Q_PROPERTY(bool IsOk READ IsOk CONSTANT)
    Q_PROPERTY(bool IsMuted READ IsMuted CONSTANT)
    Q_PROPERTY(bool CanGetIt READ CanGetIt CONSTANT)
    Q_PROPERTY(QString GetItLabel READ GetItLabel CONSTANT)
    Q_PROPERTY(QVariantList Changes READ ChangesList CONSTANT)
    Q_PROPERTY(bool HasChanges READ HasChanges CONSTANT)
    Q_PROPERTY(QString SoundChangeNote READ SoundChangeNote CONSTANT)
    Q_PROPERTY(bool HasSoundChangeNote READ HasSoundChangeNote CONSTANT)
    Q_PROPERTY(bool SoundChangeIsWarning READ SoundChangeIsWarning CONSTANT)
    Q_PROPERTY(bool HasDescription READ HasDescription CONSTANT)
    Q_PROPERTY(QVariantList DescriptionParts READ DescriptionPartsList CONSTANT)
    Q_PROPERTY(bool IsSelf READ IsSelf CONSTANT)
    // The row id (the product id, or product id "+" add-on id): the window finds the row that a
    // refresh built for the same product by it.
    Q_PROPERTY(QString ProductId READ ProductId CONSTANT)

    // Holding an update back: the update is skipped (shows "update skipped"), or can be.
    Q_PROPERTY(bool IsSkipped READ IsSkipped CONSTANT)
    Q_PROPERTY(bool CanSkip READ CanSkip CONSTANT)
    // Going back: the releases older than the installed (or newest) one with an installer for
    // this system, newest first as the catalog lists them (Version, Date, Summary, SoundChange).
    Q_PROPERTY(QVariantList EarlierReleases READ EarlierReleasesList CONSTANT)
    Q_PROPERTY(bool HasEarlierReleases READ HasEarlierReleases CONSTANT)
    // An earlier release can be asked for now (the product is idle).
    Q_PROPERTY(bool CanInstallRelease READ CanStartAction NOTIFY canInstallReleaseChanged)
    // The question before an earlier release is installed: which release, the question, the
    // sound-change note of what going back undoes, and the releases it undoes.
    Q_PROPERTY(bool IsConfirmingRelease READ IsConfirmingRelease NOTIFY confirmingReleaseChanged)
    Q_PROPERTY(QString ConfirmingRelease READ ConfirmingReleaseText NOTIFY confirmingReleaseChanged)
    Q_PROPERTY(QString ReleaseQuestion READ ReleaseQuestion NOTIFY confirmingReleaseChanged)
    Q_PROPERTY(QString ReleaseNote READ ReleaseNote NOTIFY confirmingReleaseChanged)
    Q_PROPERTY(QVariantList ReleasesUndone READ ReleasesUndoneList NOTIFY confirmingReleaseChanged)

    Q_PROPERTY(Quenmark::Command* ShowChangelogCommand READ ShowChangelogCommand CONSTANT)
    Q_PROPERTY(Quenmark::AsyncCommand* GetItCommand READ GetItCommand CONSTANT)
    // Cancels the product's running get-it action, also one that an earlier row of it started.
    Q_PROPERTY(Quenmark::Command* GetItCancelCommand READ GetItCancelCommand CONSTANT)
    Q_PROPERTY(Quenmark::AsyncCommand* ConfirmBreakingUpdateCommand READ ConfirmBreakingUpdateCommand CONSTANT)
    Q_PROPERTY(Quenmark::Command* DismissBreakingUpdateConfirmCommand READ DismissBreakingUpdateConfirmCommand CONSTANT)
    Q_PROPERTY(Quenmark::Command* UninstallCommand READ UninstallCommand CONSTANT)
    Q_PROPERTY(Quenmark::AsyncCommand* ConfirmUninstallCommand READ ConfirmUninstallCommand CONSTANT)
    Q_PROPERTY(Quenmark::Command* DismissUninstallConfirmCommand READ DismissUninstallConfirmCommand CONSTANT)
    Q_PROPERTY(Quenmark::Command* SkipVersionCommand READ SkipVersionCommand CONSTANT)
    Q_PROPERTY(Quenmark::Command* UnskipVersionCommand READ UnskipVersionCommand CONSTANT)
    // Installs the release that IsConfirmingRelease asks about; "Cancel" on the row stops it.
    Q_PROPERTY(Quenmark::AsyncCommand* ConfirmReleaseCommand READ ConfirmReleaseCommand CONSTANT)
    Q_PROPERTY(Quenmark::Command* DismissReleaseConfirmCommand READ DismissReleaseConfirmCommand CONSTANT)

public:
    using ChangelogCallback = RowContext::ChangelogCallback;
    using RefreshCallback = RowContext::RefreshCallback;
    using TargetProvider = RowContext::TargetProvider;

    ProductRowViewModel(ProductStatus status, RowContext context, QObject* parent = nullptr);
    ~ProductRowViewModel() override;

    const ProductStatus& Status() const { return m_status; }
    // Whether the row asks for a Mac install destination (a plug-in or one of its add-ons).
    bool HasTargetProvider() const { return bool(m_context.Target); }

    // State the window binds to.
    // The picture is neither chosen nor decoded while the row is built: the first read of
    // Screenshot (a card about to be shown) chooses and decodes it on the thread pool, and
    // screenshotChanged announces it. Until then the row has none.
    const std::optional<QImage>& Screenshot() const { return m_screenshot; }
    // The property's read: not const, as it starts the picture's loading.
    QImage ScreenshotImage();
    bool HasScreenshot() const { return m_screenshot.has_value(); }
    // Starts choosing and decoding the picture, unless that has begun already.
    void LoadPicture();
    bool IsPictureLoaded() const { return m_pictureState == PictureState::Loaded; }
    // What shows the picture holds it; once nothing has held it for PictureKeep it is let go (the
    // decoder keeps a few recent ones) and a later read decodes it again.
    Q_INVOKABLE void HoldPicture();
    Q_INVOKABLE void ReleasePicture();
    static constexpr std::chrono::milliseconds PictureKeep{20000};
    void SetPictureKeep(std::chrono::milliseconds keep) { m_pictureKeep = keep; }
    bool IsBusy() const { return m_op->IsBusy(); }
    double Percent() const { return m_op->Percent(); }
    bool Indeterminate() const { return m_op->Indeterminate(); }
    const QString& StatusMessage() const { return m_op->StatusMessage(); }
    const std::optional<QString>& OperationError() const { return m_op->OperationError(); }
    QString OperationErrorText() const { return OperationError().value_or(QString()); }
    bool HasOperationError() const { return OperationError() && !OperationError()->isEmpty(); }
    bool IsConfirmingUninstall() const { return m_op->IsConfirmingUninstall(); }
    bool IsConfirmingBreakingUpdate() const { return m_op->IsConfirmingBreakingUpdate(); }
    bool IsInstallerRunning() const { return m_op->IsInstallerRunning(); }
    // The get-it button shows while the product is idle: not busy, no update confirmation open, and
    // no installer of it still running.
    bool ShowUninstallLink() const;
    bool ShowGetIt() const;
    // The product's action state, shared with the other rows of the same product.
    ProductOperation* Operation() const { return m_op; }

    // Read from the status.
    const QString& Name() const { return m_status.Name; }
    const QString& StatusText() const { return m_status.StatusText; }
    QString KindLabel() const;
    QString InstalledVersion() const;
    QString AvailableVersion() const;
    bool IsNewProduct() const { return m_context.IsNewProduct; }
    bool IsUpdate() const { return m_status.Status == RowStatus::UpdateAvailable; }
    bool IsOk() const { return m_status.Status == RowStatus::UpToDate; }
    bool IsMuted() const;
    bool CanGetIt() const;
    QString GetItLabel() const;
    const QList<ChangeLine>& Changes() const { return m_status.Changes; }
    QVariantList ChangesList() const;
    bool HasChanges() const { return !m_status.Changes.isEmpty(); }
    const QString& SoundChangeNote() const { return m_status.SoundChangeNote; }
    bool HasSoundChangeNote() const { return !m_status.SoundChangeNote.isEmpty(); }
    bool SoundChangeIsWarning() const { return m_status.SoundChangeIsWarning; }
    bool HasDescription() const;
    // Formatted anew on every read, with the catalog's product names as they are now.
    QVariantList DescriptionPartsList() const;
    bool IsSelf() const;
    const QString& ProductId() const { return m_status.ProductId; }
    bool IsSkipped() const { return m_status.Status == RowStatus::UpdateSkipped; }
    bool CanSkip() const;
    QVariantList EarlierReleasesList() const;
    bool HasEarlierReleases() const { return !m_status.EarlierReleases.isEmpty(); }
    bool IsConfirmingRelease() const { return m_op->ConfirmingRelease().has_value(); }
    QString ConfirmingReleaseText() const { return m_op->ConfirmingRelease().value_or(QString()); }
    // "Replace 1.3.0 with 1.1.0?", or "Install 1.1.0?" when nothing is installed.
    QString ReleaseQuestion() const;
    QString ReleaseNote() const;
    QList<ChangeLine> ReleasesUndone() const;
    QVariantList ReleasesUndoneList() const;

    // The commands, made with the row.
    Command* ShowChangelogCommand() const { return m_showChangelogCommand; }
    AsyncCommand* GetItCommand() const { return m_getItCommand; }
    Command* GetItCancelCommand() const { return m_getItCancelCommand; }
    AsyncCommand* ConfirmBreakingUpdateCommand() const { return m_confirmBreakingUpdateCommand; }
    Command* DismissBreakingUpdateConfirmCommand() const { return m_dismissBreakingUpdateConfirmCommand; }
    Command* UninstallCommand() const { return m_uninstallCommand; }
    AsyncCommand* ConfirmUninstallCommand() const { return m_confirmUninstallCommand; }
    Command* DismissUninstallConfirmCommand() const { return m_dismissUninstallConfirmCommand; }
    Command* SkipVersionCommand() const { return m_skipVersionCommand; }
    Command* UnskipVersionCommand() const { return m_unskipVersionCommand; }
    AsyncCommand* ConfirmReleaseCommand() const { return m_confirmReleaseCommand; }
    Command* DismissReleaseConfirmCommand() const { return m_dismissReleaseConfirmCommand; }

    // Operations.
    void ShowChangelog();
    // Opens the status's page with the system's default handler: only http: and https: addresses
    // (scheme in any ASCII letter case). Anything else (a local program, a file: address, a share)
    // would be run by the shell with one click, so it is ignored like an empty address.
    void OpenPage();
    QFuture<void> GetItAsync(std::stop_token stop);
    void DismissBreakingUpdateConfirm();
    QFuture<void> ConfirmBreakingUpdateAsync(std::stop_token stop);
    // `cancellable`: started through the get-it command, whose cancel command may stop it.
    QFuture<void> DownloadAndInstallAsync(std::stop_token stop, bool cancellable = false);
    void Uninstall();
    void DismissUninstallConfirm();
    QFuture<void> ConfirmUninstallAsync(std::stop_token stop);
    // Skips the update on offer (its newest version), or forgets the skip; the rows are rebuilt.
    QFuture<void> SkipVersion();
    QFuture<void> UnskipVersion();
    // Asks before installing the earlier release `version` (one of EarlierReleases); nothing for
    // any other version or while the product is busy.
    Q_INVOKABLE void AskInstallRelease(const QString& version);
    void DismissReleaseConfirm();
    // Installs the release asked about, as the get-it button installs: download, size, SHA-256 and
    // signature checked, the installer run, a refresh after success; "Cancel" stops it.
    QFuture<void> ConfirmReleaseAsync(std::stop_token stop);
    // Runs an install or uninstall: busy while it runs, its failure shown, a refresh after success.
    // A cancellation ends it quietly (idle again, no message, no refresh); an unexpected failure
    // leaves it as the operation's exception, with the row idle again. Does nothing while the
    // product is busy or its installer still runs (one action per product). The operation gets the
    // action's stop token, which fires when `stop` does or, for a `cancellable` action, through
    // GetItCancelCommand of any row of the product. `closesProgram`: after its success the row
    // says "The Installer will close to finish the update" and stays busy until the program closes.
    using Action = std::function<QFuture<InstallOutcome>(std::stop_token)>;
    QFuture<void> RunOperationAsync(Action operation, std::stop_token stop = {}, bool cancellable = false,
                                    bool closesProgram = false);
    // A sink for progress reports from any thread, applied here in the order they were made.
    ProgressSink MakeProgress();
    // What the installer service calls when a program whose wait was cancelled has exited: the
    // product's state then leaves "still running" and the list is refreshed.
    ProductInstaller::AfterStoppedWait MakeExitNotice();

    // Whether one of the row's asynchronous commands is still running (an action, or the refresh
    // or the program's closing after it).
    bool HasRunningAction() const;

    // True for an address the shell may open: http: or https:, the scheme in any ASCII case.
    static bool IsWebAddress(const QString& address);

signals:
    void screenshotChanged();
    void isBusyChanged();
    void percentChanged();
    void indeterminateChanged();
    void statusMessageChanged();
    void operationErrorChanged();
    void hasOperationErrorChanged();
    void isConfirmingUninstallChanged();
    void isConfirmingBreakingUpdateChanged();
    void showUninstallLinkChanged();
    void showGetItChanged();
    void isInstallerRunningChanged();
    void canInstallReleaseChanged();
    void confirmingReleaseChanged();
    // The last running asynchronous command has ended.
    void actionsFinished();

private:
    void OnPictureChosen(PictureChoice<QImage> choice, const QString& id);
    void DropPicture();
    void FetchScreenshotAsync(const QString& id);
    void SetScreenshot(std::optional<QImage> picture);
    // Turns the shared state's changes into this row's notifications.
    void FollowOperation();
    void OnBusyOrInstallerChanged();
    void OnOperationErrorChanged();
    bool CanStartAction() const { return !m_op->IsBusy() && !m_op->IsInstallerRunning(); }
    const EarlierRelease* FindEarlierRelease(const QString& version) const;
    void MakeCommands();
    AsyncCommand* MakeAsyncCommand(AsyncCommand::Action action, AsyncCommand::Rule canExecute);
    // An unexpected failure of an action: shown where an outcome's failure would be.
    void ShowUnexpectedError(const QString& message);

    ProductStatus m_status;
    RowContext m_context;

    std::optional<QImage> m_screenshot;
    enum class PictureState { None, Loading, Loaded };
    PictureState m_pictureState = PictureState::None;
    int m_pictureHolds = 0;
    bool m_fetchStarted = false;
    QTimer* m_pictureDrop = nullptr;
    std::chrono::milliseconds m_pictureKeep = PictureKeep;
    ProductOperation* m_op = nullptr;
    bool m_hadOperationError = false;

    Command* m_showChangelogCommand = nullptr;
    AsyncCommand* m_getItCommand = nullptr;
    Command* m_getItCancelCommand = nullptr;
    AsyncCommand* m_confirmBreakingUpdateCommand = nullptr;
    Command* m_dismissBreakingUpdateConfirmCommand = nullptr;
    Command* m_uninstallCommand = nullptr;
    AsyncCommand* m_confirmUninstallCommand = nullptr;
    Command* m_dismissUninstallConfirmCommand = nullptr;
    Command* m_skipVersionCommand = nullptr;
    Command* m_unskipVersionCommand = nullptr;
    AsyncCommand* m_confirmReleaseCommand = nullptr;
    Command* m_dismissReleaseConfirmCommand = nullptr;
};

} // namespace Quenmark
