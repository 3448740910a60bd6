#pragma once

#include "Services/Installing/ProductInstaller.h"
#include "ViewModels/Command.h"
#include "ViewModels/ObjectListModel.h"
#include "ViewModels/UpdateAllItem.h"

#include <QList>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace Quenmark {

class ProductRowViewModel;
class ProductOperation;

// "Update all": every available update, unattended. The person confirms once (updates that change
// how saved projects sound are listed with their warning and taken only when ticked); then up to
// three download at a time, their installers start one at a time (installers do not run safely side
// by side; downloading and verifying may overlap), a failure does not stop the rest, and the
// program's own update, which closes the program, goes last. Each update runs as its product's own
// action, so its row shows its progress, its Cancel and its error as for a single install. Ends with
// one summary ("3 updated · 1 failed: The Hall — …"), kept until dismissed.
//
// Cancel stops what has not started and cancels downloads and waits for a turn; an installer that
// has started is let finish. Lives on the user-interface thread.
class UpdateAll : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The main view model owns its update-all.")

    // The updates it can run: rows with an update available and an installer to download.
    Q_PROPERTY(int Count READ Count NOTIFY countChanged)
    // "Update all (N)"
    Q_PROPERTY(QString ButtonLabel READ ButtonLabel NOTIFY countChanged)
    Q_PROPERTY(bool IsConfirming READ IsConfirming NOTIFY isConfirmingChanged)
    // The confirmation's lines (UpdateAllItem), rebuilt each time it opens.
    Q_PROPERTY(Quenmark::ObjectListModel* Items READ Items CONSTANT)
    Q_PROPERTY(int SelectedCount READ SelectedCount NOTIFY selectedCountChanged)
    Q_PROPERTY(bool IsRunning READ IsRunning NOTIFY isRunningChanged)
    // While running: "Updating all… 1 of 4 done".
    Q_PROPERTY(QString Progress READ Progress NOTIFY progressChanged)
    Q_PROPERTY(QString Summary READ Summary NOTIFY summaryChanged)
    Q_PROPERTY(bool HasSummary READ HasSummary NOTIFY summaryChanged)

    // Opens the confirmation; can run while not running and at least one update is available.
    Q_PROPERTY(Quenmark::Command* UpdateAllCommand READ UpdateAllCommand CONSTANT)
    // Starts the ticked updates; can run while confirming with at least one ticked.
    Q_PROPERTY(Quenmark::Command* ConfirmCommand READ ConfirmCommand CONSTANT)
    Q_PROPERTY(Quenmark::Command* DismissCommand READ DismissCommand CONSTANT)
    Q_PROPERTY(Quenmark::Command* CancelCommand READ CancelCommand CONSTANT)
    Q_PROPERTY(Quenmark::Command* DismissSummaryCommand READ DismissSummaryCommand CONSTANT)

public:
    // `rows`: the main view model's current rows (a refresh replaces them while updates run, so
    // each update finds its product's row by id when it starts).
    using RowSource = std::function<QList<ProductRowViewModel*>()>;

    UpdateAll(ProductInstaller installer, RowSource rows, QObject* parent = nullptr);
    ~UpdateAll() override;

    int Count() const { return m_count; }
    QString ButtonLabel() const;
    bool IsConfirming() const { return m_isConfirming; }
    ObjectListModel* Items() const { return m_items; }
    int SelectedCount() const;
    bool IsRunning() const { return m_isRunning; }
    QString Progress() const;
    const QString& Summary() const { return m_summary; }
    bool HasSummary() const { return !m_summary.isEmpty(); }

    Command* UpdateAllCommand() const { return m_updateAllCommand; }
    Command* ConfirmCommand() const { return m_confirmCommand; }
    Command* DismissCommand() const { return m_dismissCommand; }
    Command* CancelCommand() const { return m_cancelCommand; }
    Command* DismissSummaryCommand() const { return m_dismissSummaryCommand; }

    // The main view model has replaced its rows.
    void RowsReplaced();
    void OpenConfirmation();
    void DismissConfirmation();
    // Runs the ticked items of the open confirmation.
    void Confirm();
    void Cancel();
    void DismissSummary();

    // At most this many downloads at once.
    static constexpr int MaxDownloads = 3;
    // The line of one finished run: counts of updated and cancelled products, the failed ones
    // with their messages.
    static QString SummaryFor(int updated, const QList<std::pair<QString, QString>>& failed, int cancelled);

signals:
    void countChanged();
    void isConfirmingChanged();
    void selectedCountChanged();
    void isRunningChanged();
    void progressChanged();
    void summaryChanged();
    // A run has ended with this summary.
    void finished(const QString& summary);

private:
    enum class Stage { Pending, Downloading, WaitingTurn, Installing, Ended };
    enum class Result { None, Updated, Failed, Cancelled, Skipped };
    struct Entry {
        QString Id;
        QString Name;
        bool IsSelf = false;
        Stage State = Stage::Pending;
        Result Outcome = Result::None;
        QString Error;
        std::stop_source Stop;
        ProductOperation* Operation = nullptr;
        std::shared_ptr<QPromise<void>> Gate; // while waiting for its turn
    };

    void SetIsConfirming(bool confirming);
    void SetIsRunning(bool running);
    ProductRowViewModel* RowFor(const QString& id) const;
    // Starts what may start now, opens the next turn, and ends the run when nothing is left.
    void Pump();
    void PumpOnce();
    void StartEntry(int index);
    void OnGateRequested(int index, std::shared_ptr<QPromise<void>> gate);
    void OnEntryEnded(int index);
    // The installer of the entry holding the turn has ended (or was never started).
    void ReleaseTurnWhenIdle();
    void Finish();
    void RaiseCommands();

    ProductInstaller m_installer;
    RowSource m_rows;
    int m_count = 0;
    bool m_isConfirming = false;
    ObjectListModel* m_items = nullptr;
    bool m_isRunning = false;
    QString m_summary;

    QList<Entry> m_entries;
    QList<int> m_turnQueue;  // entries verified and waiting to start their installer, in arrival order
    int m_turn = -1;         // the entry whose installer may run now
    bool m_cancelled = false;
    bool m_pumping = false;
    bool m_pumpAgain = false;
    QMetaObject::Connection m_turnBusyWatch;
    QMetaObject::Connection m_turnInstallerWatch;
    quint64 m_run = 0;       // numbers the runs, so late news of an earlier one is ignored

    Command* m_updateAllCommand = nullptr;
    Command* m_confirmCommand = nullptr;
    Command* m_dismissCommand = nullptr;
    Command* m_cancelCommand = nullptr;
    Command* m_dismissSummaryCommand = nullptr;
};

} // namespace Quenmark
