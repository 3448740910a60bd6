/*
 * Implements the product row: its lazily loaded picture, its view of the shared action state, the
 * values it reads from a fixed status, and its commands with their simple operations. The first
 * read of Screenshot decodes the picture on the thread pool and hands it back to the
 * user-interface thread through a queued call. It may then download a better file and decode that
 * as well. Holds and releases are counted, and a single-shot timer lets the picture go once
 * nothing holds it. Every change of the shared ProductOperation arrives through FollowOperation,
 * which turns it into this row's signals and re-announces the commands whose rules read
 * CanStartAction or the open confirmations.
 */
#include "ViewModels/ProductRowViewModel.h"

#include "Platform/WebAddress.h"
#include "Services/Common/Ascii.h"
#include "Services/Common/Blank.h"
#include "Services/Description/DescriptionFormatter.h"
#include "Services/Status/StatusCalculator.h"
#include "ViewModels/UiThread.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QVariantMap>

namespace Quenmark {

namespace {

// Shown by InstalledVersion and AvailableVersion when the status's display string is empty.
const QString MissingVersion = QStringLiteral("\u2014");

} // namespace

ProductRowViewModel::ProductRowViewModel(ProductStatus status, RowContext context, QObject* parent)
    : QObject(parent), m_status(std::move(status)), m_context(std::move(context))
{
    // The shared operation from the context is not owned here. Without one, the row makes its own
    // as its child, so it dies with the row.
    m_op = m_context.Operation ? m_context.Operation : new ProductOperation(this);
    // A confirmation kept from the product's earlier row that this status no longer calls for (the
    // update has gone, or the product was uninstalled meanwhile) is dropped, not confirmed later.
    if (!(m_status.Status == RowStatus::UpdateAvailable && m_status.SoundChangeIsBreaking && m_status.DownloadArtifact))
        m_op->SetIsConfirmingBreakingUpdate(false);
    // An uninstall confirmation survives only while this status still offers an uninstall command.
    if (!m_status.UninstallCommand)
        m_op->SetIsConfirmingUninstall(false);
    // A pending earlier-release question survives only if this status still lists that exact
    // version. For example, a question about "1.1.0" is cleared when the new status lists only
    // 1.2.0 and 1.0.0.
    if (m_op->ConfirmingRelease() && !FindEarlierRelease(*m_op->ConfirmingRelease()))
        m_op->SetConfirmingRelease(std::nullopt);
    // The commands must exist before FollowOperation connects, because its handlers call their
    // RaiseCanExecuteChanged and the setters emit at once. The pruning above runs before the
    // connections, so this row emits nothing for it.
    MakeCommands();
    FollowOperation();
    // The baseline that OnOperationErrorChanged compares against, so hasOperationErrorChanged
    // fires only on a real flip.
    m_hadOperationError = HasOperationError();
}

ProductRowViewModel::~ProductRowViewModel() = default;

// ---- the picture ----------------------------------------------------------------------------

QImage ProductRowViewModel::ScreenshotImage()
{
    // Returns an empty QImage until the decoded picture arrives and screenshotChanged announces
    // it.
    LoadPicture();
    return m_screenshot.value_or(QImage());
}

void ProductRowViewModel::LoadPicture()
{
    // Without a decoder the row never has a picture. A load that is running or finished is not
    // started again. After DropPicture the state is None, so a later read decodes afresh.
    if (!m_context.PictureDecoder || m_pictureState != PictureState::None)
        return;
    m_pictureState = PictureState::Loading;
    const QString id = PictureId(m_status);
    // Lets each continuation detect that the row was deleted before it ran.
    const QPointer<ProductRowViewModel> self(this);
    // The decoder is safe on any thread; it and the picture service are the worker's own copies.
    QtConcurrent::run([loader = m_context.PictureDecoder, id, art = m_context.PictureService] {
        // Runs on the pool and yields the image to show and whether a download should start.
        return ChoosePicture(id, *loader, art);
    }).then(UiThread(), [self, id](PictureChoice<QImage> choice) {
        // Always after the read that asked for it, never within it: a future that has finished
        // already runs this at once, and announcing the picture inside a binding's read of it
        // would be a binding loop.
        if (self)
            QMetaObject::invokeMethod(
                self.data(),
                [self, id, choice = std::move(choice)]() mutable {
                    // Checked again, because the row may be deleted between the queuing and the
                    // call.
                    if (self)
                        self->OnPictureChosen(std::move(choice), id);
                },
                Qt::QueuedConnection);
    });
}

void ProductRowViewModel::OnPictureChosen(PictureChoice<QImage> choice, const QString& id)
{
    // DropPicture may have reset the state to None while the decode ran. Its result is then
    // discarded, and the next read starts over.
    if (m_pictureState != PictureState::Loading)
        return; // dropped meanwhile
    m_pictureState = PictureState::Loaded;
    SetScreenshot(std::move(choice.Screenshot));
    // Fetched once per row: a later decode finds the downloaded file in the cache.
    if (choice.StartFetch && !m_fetchStarted) {
        m_fetchStarted = true;
        FetchScreenshotAsync(id);
    }
    // Only a ReleasePicture creates the timer. So a picture that arrives after every holder has
    // let go starts its countdown here; one that was never held has no timer and stays.
    if (m_pictureHolds == 0 && m_pictureDrop)
        m_pictureDrop->start();
}

void ProductRowViewModel::HoldPicture()
{
    // Holds nest. Stopping the timer keeps a countdown begun by an earlier release from dropping a
    // picture that is shown again.
    ++m_pictureHolds;
    if (m_pictureDrop)
        m_pictureDrop->stop();
}

void ProductRowViewModel::ReleasePicture()
{
    // A release with no hold is ignored, and only the last of several holds starts the countdown.
    // With two holds, the first release goes from 2 to 1 and returns; the second goes from 1 to 0
    // and carries on.
    if (m_pictureHolds == 0 || --m_pictureHolds > 0)
        return;
    if (!m_pictureDrop) {
        // The timer is made on the first release and owned by the row. Its interval is set only
        // here, so SetPictureKeep must be called before that release to take effect.
        m_pictureDrop = new QTimer(this);
        m_pictureDrop->setSingleShot(true);
        m_pictureDrop->setInterval(m_pictureKeep);
        connect(m_pictureDrop, &QTimer::timeout, this, &ProductRowViewModel::DropPicture);
    }
    // Starting a running single-shot timer restarts it, so the full keep time counts from the
    // latest release.
    m_pictureDrop->start();
}

void ProductRowViewModel::DropPicture()
{
    // A hold taken after the timer fired keeps the picture, and an already dropped picture needs
    // nothing.
    if (m_pictureHolds > 0 || m_pictureState == PictureState::None)
        return;
    // Going back to None makes the next read decode again and makes a decode still running discard
    // its result.
    m_pictureState = PictureState::None;
    if (m_screenshot) {
        m_screenshot.reset();
        emit screenshotChanged();
    }
}

void ProductRowViewModel::FetchScreenshotAsync(const QString& id)
{
    // Nobody waits for this; when the row is gone first, the continuation is dropped.
    const QPointer<ProductRowViewModel> self(this);
    // The fetch yields the downloaded file's path, or nothing when there is none.
    m_context.PictureService.FetchAsync(id).then(UiThread(), [self](const std::optional<QString>& path) {
        if (!self || !path)
            return;
        // Decoded on the pool too; shown unless the row has let its picture go meanwhile.
        QtConcurrent::run([loader = self->m_context.PictureDecoder, path] { return PictureAfterFetch(path, *loader); })
            .then(UiThread(), [self](std::optional<QImage> picture) {
                // The fetched picture replaces the shown one only while it is still loaded. One
                // dropped or reloading meanwhile is left alone.
                if (self && picture && self->m_pictureState == PictureState::Loaded)
                    self->SetScreenshot(std::move(picture));
            });
    });
}

void ProductRowViewModel::SetScreenshot(std::optional<QImage> picture)
{
    // Announced on every set: it happens at most twice in a row's life.
    m_screenshot = std::move(picture);
    emit screenshotChanged();
}

// ---- state the window binds to ------------------------------------------------------------

bool ProductRowViewModel::ShowUninstallLink() const
{
    // Needs an uninstall command, an idle product (not busy and no installer running), and no
    // uninstall confirmation open.
    return m_status.UninstallCommand.has_value() && CanStartAction() && !m_op->IsConfirmingUninstall();
}

bool ProductRowViewModel::ShowGetIt() const
{
    return CanStartAction() && !m_op->IsConfirmingBreakingUpdate();
}

void ProductRowViewModel::FollowOperation()
{
    // Busy and installer-running flips change CanStartAction, which the visibility flags and most
    // command rules read.
    connect(m_op, &ProductOperation::isBusyChanged, this, [this] {
        emit isBusyChanged();
        OnBusyOrInstallerChanged();
    });
    connect(m_op, &ProductOperation::isInstallerRunningChanged, this, [this] {
        emit isInstallerRunningChanged();
        OnBusyOrInstallerChanged();
    });
    connect(m_op, &ProductOperation::percentChanged, this, &ProductRowViewModel::percentChanged);
    connect(m_op, &ProductOperation::indeterminateChanged, this, &ProductRowViewModel::indeterminateChanged);
    connect(m_op, &ProductOperation::statusMessageChanged, this, &ProductRowViewModel::statusMessageChanged);
    // Routed through a handler so HasOperationError, derived from the error text, is announced
    // too.
    connect(m_op, &ProductOperation::operationErrorChanged, this, &ProductRowViewModel::OnOperationErrorChanged);
    connect(m_op, &ProductOperation::isConfirmingUninstallChanged, this, [this] {
        emit isConfirmingUninstallChanged();
        emit showUninstallLinkChanged();
        // The uninstall link is hidden while the confirmation shows, so no command is re-announced.
    });
    connect(m_op, &ProductOperation::isConfirmingBreakingUpdateChanged, this, [this] {
        emit isConfirmingBreakingUpdateChanged();
        emit showGetItChanged();
        // The get-it rule excludes an open breaking-update confirmation, and the confirm rule
        // requires one.
        m_getItCommand->RaiseCanExecuteChanged();
        m_confirmBreakingUpdateCommand->RaiseCanExecuteChanged();
    });
    connect(m_op, &ProductOperation::confirmingReleaseChanged, this, [this] {
        emit confirmingReleaseChanged();
        m_confirmReleaseCommand->RaiseCanExecuteChanged();
    });
    connect(m_op, &ProductOperation::canCancelChanged, this, [this] {
        m_getItCancelCommand->RaiseCanExecuteChanged();
    });
}

void ProductRowViewModel::OnBusyOrInstallerChanged()
{
    emit showUninstallLinkChanged();
    emit showGetItChanged();
    emit canInstallReleaseChanged();
    // These seven commands' rules call CanStartAction. The cancel and dismiss commands are left
    // out because their rules do not read it.
    for (AsyncCommand* command :
         {m_getItCommand, m_confirmUninstallCommand, m_confirmBreakingUpdateCommand, m_confirmReleaseCommand})
        command->RaiseCanExecuteChanged();
    for (Command* command : {m_uninstallCommand, m_skipVersionCommand, m_unskipVersionCommand})
        command->RaiseCanExecuteChanged();
}

void ProductRowViewModel::OnOperationErrorChanged()
{
    emit operationErrorChanged();
    // An empty error counts as none. A change from "A" to "B", or from absent to "", emits only
    // operationErrorChanged.
    if (m_hadOperationError != HasOperationError()) {
        m_hadOperationError = HasOperationError();
        emit hasOperationErrorChanged();
    }
}

// ---- read from the status -------------------------------------------------------------------

QString ProductRowViewModel::KindLabel() const
{
    // Any kind other than Plugin or AddOn is labelled as standalone.
    switch (m_status.Kind) {
    case ProductKind::Plugin:
        return QStringLiteral("Plugin");
    case ProductKind::AddOn:
        return QStringLiteral("Add-on");
    default:
        return QStringLiteral("Standalone");
    }
}

QString ProductRowViewModel::InstalledVersion() const
{
    return m_status.InstalledDisplay.isEmpty() ? MissingVersion : m_status.InstalledDisplay;
}

QString ProductRowViewModel::AvailableVersion() const
{
    return m_status.AvailableDisplay.isEmpty() ? MissingVersion : m_status.AvailableDisplay;
}

bool ProductRowViewModel::IsMuted() const
{
    return m_status.Status == RowStatus::DetectionUnavailable || m_status.Status == RowStatus::NotInstalled
        || m_status.Status == RowStatus::NeedsParent;
}

bool ProductRowViewModel::CanGetIt() const
{
    // A skipped update is held back: "Don't skip" in the changelog offers it again.
    return m_status.Status != RowStatus::UpToDate && m_status.Status != RowStatus::NeedsParent
        && m_status.Status != RowStatus::UpdateSkipped;
}

QString ProductRowViewModel::GetItLabel() const
{
    // Without a download artifact the label is a generic "Get it". Otherwise it says Update for an
    // available update and Install for anything else.
    if (!m_status.DownloadArtifact)
        return QStringLiteral("Get it \u2192");
    return m_status.Status == RowStatus::UpdateAvailable ? QStringLiteral("Update \u2192") : QStringLiteral("Install \u2192");
}

namespace {

QVariantMap LineMap(const ChangeLine& line)
{
    // The keys the window reads for changelog, earlier-release and undone-release lines alike.
    return QVariantMap{{QStringLiteral("Version"), line.Version},
                       {QStringLiteral("Date"), line.Date},
                       {QStringLiteral("Summary"), line.Summary},
                       {QStringLiteral("SoundChange"), line.SoundChange}};
}

} // namespace

QVariantList ProductRowViewModel::ChangesList() const
{
    QVariantList list;
    list.reserve(m_status.Changes.size());
    for (const ChangeLine& change : m_status.Changes)
        list.append(LineMap(change));
    return list;
}

bool ProductRowViewModel::CanSkip() const
{
    // The program's own update and add-on updates cannot be skipped, and skipping needs the
    // context's SetSkippedVersion callback.
    return m_status.Status == RowStatus::UpdateAvailable && m_status.Kind != ProductKind::AddOn && !IsSelf()
        && m_context.SetSkippedVersion;
}

QVariantList ProductRowViewModel::EarlierReleasesList() const
{
    QVariantList list;
    list.reserve(m_status.EarlierReleases.size());
    for (const EarlierRelease& release : m_status.EarlierReleases)
        list.append(LineMap(release.Line));
    return list;
}

const EarlierRelease* ProductRowViewModel::FindEarlierRelease(const QString& version) const
{
    // The first exact version-string match wins. The pointer is into m_status, which the row never
    // changes, so it stays valid for the row's life.
    for (const EarlierRelease& release : m_status.EarlierReleases)
        if (release.Line.Version == version)
            return &release;
    return nullptr;
}

QString ProductRowViewModel::ReleaseQuestion() const
{
    const std::optional<QString>& version = m_op->ConfirmingRelease();
    if (!version)
        return QString();
    // With no detected install, going back is a plain install question.
    if (!m_status.DetectedVersion)
        return QStringLiteral("Install ") + *version + u'?';
    return QStringLiteral("Replace ") + *m_status.DetectedVersion + QStringLiteral(" with ") + *version + u'?';
}

QList<ChangeLine> ProductRowViewModel::ReleasesUndone() const
{
    const std::optional<QString>& version = m_op->ConfirmingRelease();
    // Nothing is undone when no question is open or nothing is installed.
    if (!version || !m_status.DetectedVersion)
        return {};
    // The releases in the history between the chosen version and the detected one, as
    // StatusCalculator defines that range.
    return StatusCalculator::ReleasesBetween(m_status.ReleaseHistory, *version, *m_status.DetectedVersion);
}

QVariantList ProductRowViewModel::ReleasesUndoneList() const
{
    QVariantList list;
    for (const ChangeLine& line : ReleasesUndone())
        list.append(LineMap(line));
    return list;
}

QString ProductRowViewModel::ReleaseNote() const
{
    // What going back undoes changes the sound as much as its strongest release did.
    const QList<ChangeLine> undone = ReleasesUndone();
    // With nothing undone there is no note.
    if (undone.isEmpty())
        return QString();
    QList<QString> levels;
    for (const ChangeLine& line : undone)
        levels.append(line.SoundChange);
    // The note belongs to the strongest sound-change level among the undone releases.
    return StatusCalculator::SoundChangeNoteFor(StatusCalculator::Strongest(levels));
}

bool ProductRowViewModel::HasDescription() const
{
    return !Blank::IsBlank(m_status.Description);
}

QVariantList ProductRowViewModel::DescriptionPartsList() const
{
    static const QList<QString> noNames;
    // Without catalog names the formatter gets an empty list, so no part is marked as a product
    // name.
    const QList<QString>& names = m_context.CatalogNames ? *m_context.CatalogNames : noNames;
    QVariantList list;
    for (const DescriptionPart& part : DescriptionFormatter::Format(m_status.Description, names))
        list.append(QVariantMap{{QStringLiteral("Text"), part.Text},
                                {QStringLiteral("IsProductName"), part.IsProductName}});
    return list;
}

bool ProductRowViewModel::IsSelf() const
{
    return m_status.ProductId == SelfProductId;
}

// ---- commands -------------------------------------------------------------------------------

AsyncCommand* ProductRowViewModel::MakeAsyncCommand(AsyncCommand::Action action, AsyncCommand::Rule canExecute)
{
    // An unexpected failure of the action becomes the row's operation error.
    auto* command = new AsyncCommand(
        std::move(action), std::move(canExecute), [this](const QString& message) { ShowUnexpectedError(message); },
        this);
    // Each of the four async commands reports here. actionsFinished fires only when none of them
    // is still running.
    connect(command, &AsyncCommand::isRunningChanged, this, [this] {
        if (!HasRunningAction())
            emit actionsFinished();
    });
    return command;
}

bool ProductRowViewModel::HasRunningAction() const
{
    for (const AsyncCommand* command :
         {m_getItCommand, m_confirmBreakingUpdateCommand, m_confirmUninstallCommand, m_confirmReleaseCommand})
        if (command->IsRunning())
            return true;
    return false;
}

void ProductRowViewModel::MakeCommands()
{
    // A plain command. The rule defaults to empty, used for the dismiss and changelog commands.
    const auto make = [this](Command::Action action, Command::Rule canExecute = {}) {
        return new Command(std::move(action), std::move(canExecute), this);
    };
    m_showChangelogCommand = make([this] { ShowChangelog(); });
    // Get-it needs an idle product, no open breaking-update question, and a status that offers
    // something to get.
    m_getItCommand = MakeAsyncCommand([this](std::stop_token stop) { return GetItAsync(stop); },
                                      [this] { return CanStartAction() && !IsConfirmingBreakingUpdate() && CanGetIt(); });
    // Cancels the product's running get-it action, whichever row of the product started it.
    m_getItCancelCommand = make([this] { m_op->Cancel(); }, [this] { return m_op->CanCancel(); });
    m_confirmBreakingUpdateCommand =
        MakeAsyncCommand([this](std::stop_token stop) { return ConfirmBreakingUpdateAsync(stop); },
                         [this] { return CanStartAction() && IsConfirmingBreakingUpdate(); });
    m_dismissBreakingUpdateConfirmCommand = make([this] { DismissBreakingUpdateConfirm(); });
    // Uninstalling only opens the confirmation; the confirm command does the work.
    m_uninstallCommand = make([this] { Uninstall(); },
                              [this] {
                                  return CanStartAction() && m_status.UninstallCommand.has_value()
                                      && !IsConfirmingUninstall();
                              });
    m_confirmUninstallCommand =
        MakeAsyncCommand([this](std::stop_token stop) { return ConfirmUninstallAsync(stop); },
                         [this] { return CanStartAction() && m_status.UninstallCommand.has_value(); });
    m_dismissUninstallConfirmCommand = make([this] { DismissUninstallConfirm(); });
    m_skipVersionCommand = make([this] { SkipVersion(); }, [this] { return CanSkip() && CanStartAction(); });
    m_unskipVersionCommand = make([this] { UnskipVersion(); },
                                  [this] { return IsSkipped() && m_context.SetSkippedVersion && CanStartAction(); });
    m_confirmReleaseCommand = MakeAsyncCommand([this](std::stop_token stop) { return ConfirmReleaseAsync(stop); },
                                               [this] { return CanStartAction() && IsConfirmingRelease(); });
    m_dismissReleaseConfirmCommand = make([this] { DismissReleaseConfirm(); });
}

// ---- simple operations ----------------------------------------------------------------------

void ProductRowViewModel::ShowChangelog()
{
    // Without a callback the changelog command does nothing.
    if (m_context.ShowChangelog)
        m_context.ShowChangelog(this);
}

bool ProductRowViewModel::IsWebAddress(const QString& address)
{
    return Ascii::StartsWithIgnoreCase(QStringView(address), u"http:")
        || Ascii::StartsWithIgnoreCase(QStringView(address), u"https:");
}

void ProductRowViewModel::OpenPage()
{
    const QString& address = m_status.PageUrl;
    if (address.isEmpty() || !IsWebAddress(address))
        return;
    Platform::OpenWebAddress(address.toStdU16String());
}

void ProductRowViewModel::DismissBreakingUpdateConfirm()
{
    m_op->SetIsConfirmingBreakingUpdate(false);
}

void ProductRowViewModel::Uninstall()
{
    m_op->SetIsConfirmingUninstall(true);
}

void ProductRowViewModel::DismissUninstallConfirm()
{
    m_op->SetIsConfirmingUninstall(false);
}

QFuture<void> ProductRowViewModel::SkipVersion()
{
    // Checked again because this is also callable directly. A refusal returns an already finished
    // future.
    if (!CanSkip() || !CanStartAction())
        return QtFuture::makeReadyFuture();
    // The version on offer: an available update's AvailableDisplay is the newest version itself.
    return m_context.SetSkippedVersion(m_status.ProductId, m_status.AvailableDisplay);
}

QFuture<void> ProductRowViewModel::UnskipVersion()
{
    if (!IsSkipped() || !m_context.SetSkippedVersion || !CanStartAction())
        return QtFuture::makeReadyFuture();
    // Passing no version forgets the skip.
    return m_context.SetSkippedVersion(m_status.ProductId, std::nullopt);
}

void ProductRowViewModel::AskInstallRelease(const QString& version)
{
    // Ignored while the product is busy or its installer runs, and for any version not among
    // EarlierReleases.
    if (!CanStartAction() || !FindEarlierRelease(version))
        return;
    // The old failure is cleared so it does not show beside the new question.
    m_op->SetOperationError(std::nullopt);
    m_op->SetConfirmingRelease(version);
}

void ProductRowViewModel::DismissReleaseConfirm()
{
    m_op->SetConfirmingRelease(std::nullopt);
}

void ProductRowViewModel::ShowUnexpectedError(const QString& message)
{
    // The row is idle again by now (RunOperationAsync clears IsBusy on every path); the failure
    // reads like a failed outcome and stays until the next action clears it.
    m_op->SetOperationError(message);
}

} // namespace Quenmark
