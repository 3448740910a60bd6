/*
 * Runs a batch update of the product rows whose updates can be downloaded. OpenConfirmation lists
 * them as tickable items with the program's own update last, and Confirm turns each ticked item
 * into an Entry. Pump then moves entries from Pending to Downloading, WaitingTurn, Installing and
 * Ended. At most MaxDownloads download at once through each row's RunOperationAsync, and each
 * installer waits at a launch gate that Pump opens for one entry at a time, in the order the files
 * were verified. The program's own update starts only after every other entry has ended, and
 * Finish turns the outcomes into a summary once all have ended; m_run tags each run so
 * continuations from an earlier one do nothing.
 */
#include "ViewModels/UpdateAll.h"

#include "Services/Installing/InstallProgress.h"
#include "ViewModels/ProductOperation.h"
#include "ViewModels/ProductRowViewModel.h"
#include "ViewModels/UiThread.h"
#include "ViewModels/UnexpectedError.h"

#include <QPointer>

#include <algorithm>

namespace Quenmark {

namespace {

// A row counts only if it is an update and has a file to download; without one,
// DownloadAndInstallAsync returns at once and installs nothing.
bool IsRunnableUpdate(const ProductRowViewModel* row)
{
    return row->IsUpdate() && row->Status().DownloadArtifact.has_value();
}

} // namespace

UpdateAll::UpdateAll(ProductInstaller installer, RowSource rows, QObject* parent)
    : QObject(parent), m_installer(std::move(installer)), m_rows(std::move(rows))
{
    m_items = new ObjectListModel(QByteArrayLiteral("item"), this);
    // Update-all is enabled only when idle with at least one runnable update; confirm needs the
    // list open, no run and one ticked item; cancel works once per run.
    m_updateAllCommand =
        new Command([this] { OpenConfirmation(); }, [this] { return !m_isRunning && m_count > 0; }, this);
    m_confirmCommand = new Command([this] { Confirm(); },
                                   [this] { return m_isConfirming && !m_isRunning && SelectedCount() > 0; }, this);
    m_dismissCommand = new Command([this] { DismissConfirmation(); }, {}, this);
    m_cancelCommand = new Command([this] { Cancel(); }, [this] { return m_isRunning && !m_cancelled; }, this);
    m_dismissSummaryCommand = new Command([this] { DismissSummary(); }, {}, this);
}

// Entries already installing are not stopped, because a started installer is let finish.
UpdateAll::~UpdateAll()
{
    // Downloads still running are abandoned with the program; their turns never come.
    for (Entry& entry : m_entries)
        if (entry.State == Stage::Downloading || entry.State == Stage::WaitingTurn)
            entry.Stop.request_stop();
}

QString UpdateAll::ButtonLabel() const
{
    return QStringLiteral("Update all (%1)").arg(m_count);
}

int UpdateAll::SelectedCount() const
{
    int selected = 0;
    for (QObject* object : m_items->Items())
        if (static_cast<UpdateAllItem*>(object)->IsSelected())
            ++selected;
    return selected;
}

// Five entries with two ended give "Updating all… 2 of 5 done"; outside a run the text is empty.
QString UpdateAll::Progress() const
{
    if (!m_isRunning)
        return QString();
    const auto ended = std::count_if(m_entries.cbegin(), m_entries.cend(),
                                     [](const Entry& entry) { return entry.State == Stage::Ended; });
    return QStringLiteral("Updating all\u2026 %1 of %2 done").arg(ended).arg(m_entries.size());
}

void UpdateAll::RaiseCommands()
{
    m_updateAllCommand->RaiseCanExecuteChanged();
    m_confirmCommand->RaiseCanExecuteChanged();
    m_cancelCommand->RaiseCanExecuteChanged();
}

void UpdateAll::SetIsConfirming(bool confirming)
{
    if (m_isConfirming == confirming)
        return;
    m_isConfirming = confirming;
    emit isConfirmingChanged();
    RaiseCommands();
}

void UpdateAll::SetIsRunning(bool running)
{
    if (m_isRunning == running)
        return;
    m_isRunning = running;
    emit isRunningChanged();
    // Progress depends on m_isRunning, so its text changes along with it.
    emit progressChanged();
    RaiseCommands();
}

// Recounts after the rows are rebuilt and signals only when the number changed.
void UpdateAll::RowsReplaced()
{
    int count = 0;
    for (const ProductRowViewModel* row : m_rows())
        if (IsRunnableUpdate(row))
            ++count;
    if (count != m_count) {
        m_count = count;
        emit countChanged();
        RaiseCommands();
    }
}

// Entries keep product ids rather than rows because a refresh replaces the rows; each lookup finds
// the current row, or null if it has gone.
ProductRowViewModel* UpdateAll::RowFor(const QString& id) const
{
    for (ProductRowViewModel* row : m_rows())
        if (row->ProductId() == id)
            return row;
    return nullptr;
}

void UpdateAll::OpenConfirmation()
{
    if (m_isRunning)
        return;
    // The previous items are taken out of the model before they are scheduled for deletion.
    const QList<QObject*> previous = m_items->Items();
    m_items->Clear();
    for (QObject* item : previous)
        item->deleteLater();
    // In the list's order, the program's own update last: it closes the program.
    QList<ProductRowViewModel*> updates;
    for (ProductRowViewModel* row : m_rows())
        if (IsRunnableUpdate(row))
            updates.append(row);
    // A stable partition keeps list order on both sides: [Self, A, B] becomes [A, B, Self].
    std::stable_partition(updates.begin(), updates.end(), [](const ProductRowViewModel* row) { return !row->IsSelf(); });
    for (ProductRowViewModel* row : std::as_const(updates)) {
        auto* item = new UpdateAllItem(*row, this);
        connect(item, &UpdateAllItem::isSelectedChanged, this, [this] {
            emit selectedCountChanged();
            m_confirmCommand->RaiseCanExecuteChanged();
        });
        m_items->Append(item);
    }
    emit selectedCountChanged();
    SetIsConfirming(true);
}

void UpdateAll::DismissConfirmation()
{
    SetIsConfirming(false);
}

void UpdateAll::DismissSummary()
{
    if (m_summary.isEmpty())
        return;
    m_summary.clear();
    emit summaryChanged();
}

void UpdateAll::Confirm()
{
    // Rechecked here because Confirm may be reached other than through the command.
    if (!m_confirmCommand->CanExecute())
        return;
    // A new run number makes continuations from the previous run ignore themselves; m_turn of -1
    // means no installer holds the turn.
    ++m_run;
    m_entries.clear();
    m_turnQueue.clear();
    m_turn = -1;
    m_cancelled = false;
    for (QObject* object : m_items->Items()) {
        const auto* item = static_cast<UpdateAllItem*>(object);
        if (!item->IsSelected())
            continue;
        Entry entry;
        entry.Id = item->ProductId();
        entry.Name = item->Name();
        entry.IsSelf = item->IsSelf();
        m_entries.append(std::move(entry));
    }
    DismissSummary();
    SetIsConfirming(false);
    SetIsRunning(true);
    Pump();
}

// Pending entries end as Cancelled at once; downloading or waiting entries are asked to stop and
// get their outcome when their action ends; an installing entry is left alone.
void UpdateAll::Cancel()
{
    if (!m_isRunning || m_cancelled)
        return;
    m_cancelled = true;
    for (Entry& entry : m_entries) {
        switch (entry.State) {
        case Stage::Pending:
            entry.State = Stage::Ended;
            entry.Outcome = Result::Cancelled;
            break;
        case Stage::Downloading:
        case Stage::WaitingTurn:
            entry.Stop.request_stop();
            break;
        case Stage::Installing: // a started installer is let finish
        case Stage::Ended:
            break;
        }
    }
    RaiseCommands();
    Pump();
}

// PumpOnce can reach Pump again, for example when a turn is released at once; the nested call only
// sets m_pumpAgain, and the outer loop repeats, so no pass runs inside another.
void UpdateAll::Pump()
{
    // Called again from within (a turn released at once): the outer call goes round once more.
    if (m_pumping) {
        m_pumpAgain = true;
        return;
    }
    m_pumping = true;
    do {
        m_pumpAgain = false;
        PumpOnce();
    } while (m_pumpAgain);
    m_pumping = false;
}

void UpdateAll::PumpOnce()
{
    if (!m_isRunning)
        return;
    if (!m_cancelled) {
        auto downloading = std::count_if(m_entries.cbegin(), m_entries.cend(),
                                         [](const Entry& entry) { return entry.State == Stage::Downloading; });
        // A pending entry that StartEntry skips ends at once and does not count, so the loop moves
        // on until MaxDownloads are downloading.
        for (int i = 0; i < m_entries.size() && downloading < MaxDownloads; ++i) {
            if (m_entries[i].IsSelf || m_entries[i].State != Stage::Pending)
                continue;
            StartEntry(i);
            if (m_entries[i].State == Stage::Downloading)
                ++downloading;
        }
    }

    // One installer at a time, in the order their files were ready.
    if (m_turn < 0 && !m_turnQueue.isEmpty()) {
        // Finishing the gate promise lets that entry's installer launch; taking it out of the
        // entry keeps OnEntryEnded from dropping it again, and ReleaseTurnWhenIdle then watches
        // the entry's operation.
        m_turn = m_turnQueue.takeFirst();
        Entry& entry = m_entries[m_turn];
        entry.State = Stage::Installing;
        const std::shared_ptr<QPromise<void>> gate = std::exchange(entry.Gate, nullptr);
        gate->finish();
        ReleaseTurnWhenIdle();
    }

    // The program's own update when everything else has ended: it closes the program.
    const bool othersEnded = std::all_of(m_entries.cbegin(), m_entries.cend(), [](const Entry& entry) {
        return entry.IsSelf || entry.State == Stage::Ended;
    });
    // After a cancel, a pending self entry has already been ended by Cancel, so it never starts
    // here.
    if (othersEnded && m_turn < 0 && !m_cancelled)
        for (int i = 0; i < m_entries.size(); ++i)
            if (m_entries[i].IsSelf && m_entries[i].State == Stage::Pending)
                StartEntry(i);

    emit progressChanged();
    // Finish needs both that every entry has ended and that no turn is held.
    if (m_turn < 0 && std::all_of(m_entries.cbegin(), m_entries.cend(),
                                  [](const Entry& entry) { return entry.State == Stage::Ended; }))
        Finish();
}

void UpdateAll::StartEntry(int index)
{
    Entry& entry = m_entries[index];
    ProductRowViewModel* row = RowFor(entry.Id);
    // Gone from the list, up to date by now, or busy with an action of its own: nothing to do.
    if (!row || !IsRunnableUpdate(row) || row->Operation()->IsBusy() || row->Operation()->IsInstallerRunning()) {
        entry.State = Stage::Ended;
        entry.Outcome = Result::Skipped;
        return;
    }
    entry.State = Stage::Downloading;
    // The entry keeps the product's ProductOperation, which outlives the row across refreshes.
    entry.Operation = row->Operation();
    // Confirmed in the list (a breaking update only when ticked), so no question on the row.
    entry.Operation->SetOperationError(std::nullopt);
    entry.Operation->SetIsConfirmingBreakingUpdate(false);

    const QPointer<UpdateAll> self(this);
    const quint64 run = m_run;
    // Filled only when RunAsync produces a result; it stays empty if the action failed or was
    // cancelled before then.
    const auto outcome = std::make_shared<std::optional<InstallOutcome>>();
    QFuture<void> done;
    if (entry.IsSelf) {
        // The program's own update takes no launch gate: it starts only when no other entry is
        // left, and on success it closes the program.
        done = row->DownloadAndInstallAsync(entry.Stop.get_token(), true);
    } else {
        done = row->RunOperationAsync(
            [row, installer = m_installer, artifact = *row->Status().DownloadArtifact, id = entry.Id, self, run, index,
             outcome](std::stop_token actionStop) {
                const ProgressSink sink = row->MakeProgress();
                // Called when the file has been verified: the returned future finishes only when
                // UpdateAll gives this entry its turn.
                ProductInstaller::LaunchGate gate = [self, run, index, sink] {
                    auto turn = std::make_shared<QPromise<void>>();
                    turn->start();
                    Report(sink, InstallStage::Verifying, 100.0,
                           QStringLiteral("Verified \u2014 waiting for its turn to install\u2026"));
                    // A turn that is never given (the run gone) is dropped, which cancels the wait.
                    QMetaObject::invokeMethod(
                        UiThread(),
                        [self, run, index, turn] {
                            // A gone UpdateAll or a newer run leaves the promise unheld, so the
                            // installer never launches.
                            if (self && self->m_run == run)
                                self->OnGateRequested(index, turn);
                        },
                        Qt::QueuedConnection);
                    return turn->future();
                };
                return installer
                    .RunAsync(id, artifact, sink, actionStop, false, std::nullopt, row->MakeExitNotice(),
                              std::move(gate))
                    .then(QtFuture::Launch::Sync, [outcome](const InstallOutcome& result) {
                        *outcome = result;
                        return result;
                    });
            },
            entry.Stop.get_token(), true);
    }
    // After the action and, for a success, the refresh it asked for.
    const auto ended = [self, run, index, outcome](std::optional<QString> unexpected) {
        if (!self || self->m_run != run)
            return;
        Entry& entry = self->m_entries[index];
        if (unexpected) {
            entry.Outcome = Result::Failed;
            entry.Error = *unexpected;
            if (entry.Operation)
                entry.Operation->SetOperationError(*unexpected); // where the row's command would show it
        } else if (entry.IsSelf) {
            // Its row stays busy until the program closes after a started update.
            const ProductOperation* op = entry.Operation;
            if (op && op->OperationError()) {
                entry.Outcome = Result::Failed;
                entry.Error = *op->OperationError();
            } else {
                entry.Outcome = op && op->IsBusy() ? Result::Updated : Result::Cancelled;
            }
        } else if (*outcome) {
            entry.Outcome = (*outcome)->Success ? Result::Updated : Result::Failed;
            // The error is stored for successes too, but Finish reports it only for failures.
            entry.Error = (*outcome)->Error.value_or(QStringLiteral("Something went wrong."));
        } else {
            entry.Outcome = Result::Cancelled;
        }
        self->OnEntryEnded(index);
    };
    // A cancelled future is classed like a normal end: with no recorded outcome it becomes
    // Cancelled.
    done.then(UiThread(), [ended] { ended(std::nullopt); })
        .onFailed(UiThread(), [ended] { ended(DescribeUnexpected(std::current_exception())); })
        .onCanceled(UiThread(), [ended] { ended(std::nullopt); });
}

void UpdateAll::OnGateRequested(int index, std::shared_ptr<QPromise<void>> gate)
{
    Entry& entry = m_entries[index];
    // An entry that ended or was cancelled meanwhile ignores the request, and its dropped promise
    // cancels the wait.
    if (entry.State != Stage::Downloading)
        return; // ended meanwhile; dropping the turn cancels the wait
    entry.State = Stage::WaitingTurn;
    entry.Gate = std::move(gate);
    m_turnQueue.append(index);
    Pump();
}

void UpdateAll::OnEntryEnded(int index)
{
    Entry& entry = m_entries[index];
    entry.State = Stage::Ended;
    // Dropping a gate that was never opened cancels that installer's wait; removing the index
    // keeps it from ever being given the turn.
    entry.Gate.reset();
    m_turnQueue.removeAll(index);
    ReleaseTurnWhenIdle();
    Pump();
}

void UpdateAll::ReleaseTurnWhenIdle()
{
    // Old watches are dropped first so at most one pair watches the current turn's operation.
    QObject::disconnect(m_turnBusyWatch);
    QObject::disconnect(m_turnInstallerWatch);
    if (m_turn < 0)
        return;
    const Entry& entry = m_entries[m_turn];
    ProductOperation* op = entry.Operation;
    // The turn is held while the product's action runs and while an installer it started runs
    // (a wait cancelled from the row leaves the installer running until it exits).
    if (op && ((entry.State != Stage::Ended && op->IsBusy()) || op->IsInstallerRunning())) {
        // The check is queued, so it runs from the event loop rather than inside the operation's
        // signal.
        const auto recheck = [this] { QMetaObject::invokeMethod(this, &UpdateAll::ReleaseTurnWhenIdle, Qt::QueuedConnection); };
        m_turnBusyWatch = connect(op, &ProductOperation::isBusyChanged, this, recheck);
        m_turnInstallerWatch = connect(op, &ProductOperation::isInstallerRunningChanged, this, recheck);
        return;
    }
    m_turn = -1;
    Pump();
}

QString UpdateAll::SummaryFor(int updated, const QList<std::pair<QString, QString>>& failed, int cancelled)
{
    // The updated count is always first, even when it is 0: 2 updated, A failing with "x" and 1
    // cancelled give "2 updated · 1 failed: A — x · 1 cancelled".
    QStringList parts{QString::number(updated) + QStringLiteral(" updated")};
    if (!failed.isEmpty()) {
        QStringList lines;
        for (const auto& [name, error] : failed)
            lines.append(name + QStringLiteral(" \u2014 ") + error);
        parts.append(QString::number(failed.size()) + QStringLiteral(" failed: ") + lines.join(QStringLiteral("; ")));
    }
    if (cancelled > 0)
        parts.append(QString::number(cancelled) + QStringLiteral(" cancelled"));
    return parts.join(QStringLiteral(" \u00B7 "));
}

void UpdateAll::Finish()
{
    int updated = 0;
    int cancelled = 0;
    QList<std::pair<QString, QString>> failed;
    for (const Entry& entry : std::as_const(m_entries)) {
        // Skipped entries and ones with no outcome count nowhere, so the totals can add up to
        // fewer than the entries.
        switch (entry.Outcome) {
        case Result::Updated:
            ++updated;
            break;
        case Result::Failed:
            failed.append({entry.Name, entry.Error});
            break;
        case Result::Cancelled:
            ++cancelled;
            break;
        case Result::None:
        case Result::Skipped:
            break;
        }
    }
    m_summary = SummaryFor(updated, failed, cancelled);
    // The run is marked over before the summary is announced.
    SetIsRunning(false);
    emit summaryChanged();
    emit finished(m_summary);
}

} // namespace Quenmark
