#pragma once

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace Quenmark {

struct InstallProgress;

// The action state of one product (or add-on, or the program's own update), kept apart from its
// row because a refresh replaces every row while an action may still run: the main view model
// keeps one per row id, and the rows built for that id by every refresh show and drive the same
// state. So a refresh during a download keeps its progress, its Cancel, its pending confirmations
// and its last error on the new row, and a busy product cannot be started a second time from it.
// A row built on its own (tests) has one of its own.
//
// Lives on the user-interface thread. Setters change the value and emit its own signal only; the
// rows turn these into their properties' notifications (with dependents and commands).
class ProductOperation : public QObject {
    Q_OBJECT

public:
    explicit ProductOperation(QObject* parent = nullptr);
    ~ProductOperation() override;

    bool IsBusy() const { return m_isBusy; }
    double Percent() const { return m_percent; }
    bool Indeterminate() const { return m_indeterminate; }
    const QString& StatusMessage() const { return m_statusMessage; }
    const std::optional<QString>& OperationError() const { return m_operationError; }
    bool IsConfirmingUninstall() const { return m_isConfirmingUninstall; }
    bool IsConfirmingBreakingUpdate() const { return m_isConfirmingBreakingUpdate; }
    // The earlier release whose install waits for the user's answer; absent when none does.
    const std::optional<QString>& ConfirmingRelease() const { return m_confirmingRelease; }
    // An installer or uninstaller this product started is running: the action waits for it, or its
    // wait was cancelled and it has not exited yet.
    bool IsInstallerRunning() const { return m_isInstallerRunning; }
    // A running action can be cancelled now: it was started through the get-it command and its
    // cancellation has not been requested yet.
    bool CanCancel() const;

    void SetIsBusy(bool busy);
    void SetPercent(double percent);
    void SetIndeterminate(bool indeterminate);
    void SetStatusMessage(const QString& message);
    void SetOperationError(const std::optional<QString>& error);
    void SetIsConfirmingUninstall(bool confirming);
    void SetIsConfirmingBreakingUpdate(bool confirming);
    void SetConfirmingRelease(const std::optional<QString>& version);
    void SetIsInstallerRunning(bool running);

    // A new action begins: busy, "Starting…". Its stop token fires when Cancel() is asked (only
    // for a cancellable action) or when `commandStop` (the running command's own token) fires.
    // Returns the action's number, which the later steps name.
    quint64 Begin(bool cancellable, std::stop_token commandStop);
    std::stop_token StopToken() const { return m_stop.get_token(); }
    // The number of the latest action (0 before the first).
    quint64 CurrentAction() const { return m_action; }
    // The action's progress report (ignored once that action has ended).
    void ApplyProgress(quint64 action, const InstallProgress& progress);
    // The action has ended; busy no more. `cancelled`: it ended through its cancellation.
    void End(quint64 action, bool cancelled);
    Q_INVOKABLE void Cancel();
    // The running action has passed the point where cancelling could stop anything.
    void DisallowCancel();

    // What the installer service calls, from any thread, once a program whose wait was stopped
    // has exited: the product's state is then detected again through `refresh`.
    std::function<void()> MakeExitNotice(quint64 action, std::function<QFuture<void>()> refresh);

signals:
    void isBusyChanged();
    void percentChanged();
    void indeterminateChanged();
    void statusMessageChanged();
    void operationErrorChanged();
    void isConfirmingUninstallChanged();
    void isConfirmingBreakingUpdateChanged();
    void confirmingReleaseChanged();
    void isInstallerRunningChanged();
    void canCancelChanged();

private:
    void OnStoppedProgramExited(quint64 action, const std::function<QFuture<void>()>& refresh);

    bool m_isBusy = false;
    double m_percent = 0;
    bool m_indeterminate = false;
    QString m_statusMessage;
    std::optional<QString> m_operationError;
    bool m_isConfirmingUninstall = false;
    bool m_isConfirmingBreakingUpdate = false;
    std::optional<QString> m_confirmingRelease;
    bool m_isInstallerRunning = false;

    quint64 m_action = 0;        // the number of the latest action
    bool m_cancellable = false;  // the latest action may be cancelled from the row
    std::stop_source m_stop{std::nostopstate};
    std::unique_ptr<std::stop_callback<std::function<void()>>> m_commandLink;
};

} // namespace Quenmark
