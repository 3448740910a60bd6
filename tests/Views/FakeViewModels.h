#pragma once

// Stand-ins for the view models with the same property names, every one writable, so that a QML
// test sets a state directly and looks at what the window shows. Only the window's side is under
// test here; the view models have tests of their own. Each property notifies through `changed`.
// FakeViewModelsTests holds them to the real view models: a property or method one has and the
// other lacks fails there.

#include "ViewModels/ObjectListModel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace Quenmark::Testing {

// A command that counts its executions.
class FakeCommand : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool CanExecute MEMBER CanExecute NOTIFY changed)
    Q_PROPERTY(int executed MEMBER executed NOTIFY changed)
public:
    using QObject::QObject;
    // Emits `changed` so bindings on `executed` re-read the count, and then `executedNow`.
    // FakeMain connects to `executedNow` to give its close command a real effect.
    Q_INVOKABLE void Execute()
    {
        ++executed;
        emit changed();
        emit executedNow();
    }
    bool CanExecute = true;
    int executed = 0;
signals:
    void changed();
    void executedNow();
};

class FakeRow : public QObject {
    Q_OBJECT
    Q_PROPERTY(QImage Screenshot MEMBER Screenshot NOTIFY changed)
    Q_PROPERTY(QString ProductId MEMBER ProductId NOTIFY changed)
    Q_PROPERTY(QString Name MEMBER Name NOTIFY changed)
    Q_PROPERTY(QString StatusText MEMBER StatusText NOTIFY changed)
    Q_PROPERTY(QString KindLabel MEMBER KindLabel NOTIFY changed)
    Q_PROPERTY(QString InstalledVersion MEMBER InstalledVersion NOTIFY changed)
    Q_PROPERTY(QString AvailableVersion MEMBER AvailableVersion NOTIFY changed)
    Q_PROPERTY(bool IsNewProduct MEMBER IsNewProduct NOTIFY changed)
    Q_PROPERTY(bool IsUpdate MEMBER IsUpdate NOTIFY changed)
    Q_PROPERTY(bool IsOk MEMBER IsOk NOTIFY changed)
    Q_PROPERTY(bool IsMuted MEMBER IsMuted NOTIFY changed)
    Q_PROPERTY(bool HasDescription MEMBER HasDescription NOTIFY changed)
    Q_PROPERTY(QVariantList DescriptionParts MEMBER DescriptionParts NOTIFY changed)
    Q_PROPERTY(bool HasChanges MEMBER HasChanges NOTIFY changed)
    Q_PROPERTY(QVariantList Changes MEMBER Changes NOTIFY changed)
    Q_PROPERTY(bool ShowUninstallLink MEMBER ShowUninstallLink NOTIFY changed)
    Q_PROPERTY(QString GetItLabel MEMBER GetItLabel NOTIFY changed)
    Q_PROPERTY(bool ShowGetIt MEMBER ShowGetIt NOTIFY changed)
    // The get-it command's can-execute state, as the real row's `CanGetIt` sets it.
    Q_PROPERTY(bool CanGetIt READ CanGetIt WRITE SetCanGetIt NOTIFY changed)
    Q_PROPERTY(bool IsBusy MEMBER IsBusy NOTIFY isBusyChanged)
    Q_PROPERTY(bool IsInstallerRunning MEMBER IsInstallerRunning NOTIFY changed)
    Q_PROPERTY(double Percent MEMBER Percent NOTIFY changed)
    Q_PROPERTY(bool Indeterminate MEMBER Indeterminate NOTIFY changed)
    Q_PROPERTY(QString StatusMessage MEMBER StatusMessage NOTIFY changed)
    Q_PROPERTY(bool HasOperationError MEMBER HasOperationError NOTIFY changed)
    Q_PROPERTY(QString OperationError MEMBER OperationError NOTIFY changed)
    Q_PROPERTY(bool IsConfirmingUninstall MEMBER IsConfirmingUninstall NOTIFY changed)
    Q_PROPERTY(bool IsConfirmingBreakingUpdate MEMBER IsConfirmingBreakingUpdate NOTIFY changed)
    Q_PROPERTY(QString SoundChangeNote MEMBER SoundChangeNote NOTIFY changed)
    Q_PROPERTY(bool HasSoundChangeNote MEMBER HasSoundChangeNote NOTIFY changed)
    Q_PROPERTY(bool SoundChangeIsWarning MEMBER SoundChangeIsWarning NOTIFY changed)
    Q_PROPERTY(bool IsSkipped MEMBER IsSkipped NOTIFY changed)
    Q_PROPERTY(bool CanSkip MEMBER CanSkip NOTIFY changed)
    Q_PROPERTY(QVariantList EarlierReleases MEMBER EarlierReleases NOTIFY changed)
    Q_PROPERTY(bool HasEarlierReleases MEMBER HasEarlierReleases NOTIFY changed)
    Q_PROPERTY(bool CanInstallRelease MEMBER CanInstallRelease NOTIFY changed)
    Q_PROPERTY(bool IsConfirmingRelease MEMBER IsConfirmingRelease NOTIFY changed)
    Q_PROPERTY(QString ConfirmingRelease MEMBER ConfirmingRelease NOTIFY changed)
    Q_PROPERTY(QString ReleaseQuestion MEMBER ReleaseQuestion NOTIFY changed)
    Q_PROPERTY(QString ReleaseNote MEMBER ReleaseNote NOTIFY changed)
    Q_PROPERTY(QVariantList ReleasesUndone MEMBER ReleasesUndone NOTIFY changed)
    Q_PROPERTY(QObject* SkipVersionCommand READ SkipVersionCommand CONSTANT)
    Q_PROPERTY(QObject* UnskipVersionCommand READ UnskipVersionCommand CONSTANT)
    Q_PROPERTY(QObject* ConfirmReleaseCommand READ ConfirmReleaseCommand CONSTANT)
    Q_PROPERTY(QObject* DismissReleaseConfirmCommand READ DismissReleaseConfirmCommand CONSTANT)
    Q_PROPERTY(QString asked MEMBER asked NOTIFY changed)
    Q_PROPERTY(QObject* ShowChangelogCommand READ ShowChangelogCommand CONSTANT)
    Q_PROPERTY(QObject* UninstallCommand READ UninstallCommand CONSTANT)
    Q_PROPERTY(QObject* GetItCommand READ GetItCommand CONSTANT)
    Q_PROPERTY(QObject* GetItCancelCommand READ GetItCancelCommand CONSTANT)
    Q_PROPERTY(QObject* ConfirmUninstallCommand READ ConfirmUninstallCommand CONSTANT)
    Q_PROPERTY(QObject* DismissUninstallConfirmCommand READ DismissUninstallConfirmCommand CONSTANT)
    Q_PROPERTY(QObject* ConfirmBreakingUpdateCommand READ ConfirmBreakingUpdateCommand CONSTANT)
    Q_PROPERTY(QObject* DismissBreakingUpdateConfirmCommand READ DismissBreakingUpdateConfirmCommand CONSTANT)
public:
    // IsBusy has its own notify signal. Forwarding that signal to `changed` keeps one handler on
    // `changed` enough to follow every property of the row.
    explicit FakeRow(QObject* parent = nullptr) : QObject(parent)
    {
        connect(this, &FakeRow::isBusyChanged, this, &FakeRow::changed);
    }
    // Each command is a member of the row, so the pointer stays valid exactly as long as the row
    // does. That is why the command properties can be declared CONSTANT.
    QObject* ShowChangelogCommand() { return &m_showChangelog; }
    QObject* UninstallCommand() { return &m_uninstall; }
    QObject* GetItCommand() { return &m_getIt; }
    // CanGetIt has no field of its own: it reads and writes the get-it command's CanExecute, so
    // the row's flag and the button's command can never disagree.
    bool CanGetIt() const { return m_getIt.CanExecute; }
    // Emits the command's `changed` and the row's `changed`, so bindings on
    // GetItCommand.CanExecute and on the row's CanGetIt both re-read the new value.
    void SetCanGetIt(bool can)
    {
        m_getIt.CanExecute = can;
        emit m_getIt.changed();
        emit changed();
    }
    QObject* GetItCancelCommand() { return &m_getItCancel; }
    QObject* ConfirmUninstallCommand() { return &m_confirmUninstall; }
    QObject* DismissUninstallConfirmCommand() { return &m_dismissUninstall; }
    QObject* ConfirmBreakingUpdateCommand() { return &m_confirmBreaking; }
    QObject* DismissBreakingUpdateConfirmCommand() { return &m_dismissBreaking; }
    QObject* SkipVersionCommand() { return &m_skip; }
    QObject* UnskipVersionCommand() { return &m_unskip; }
    QObject* ConfirmReleaseCommand() { return &m_confirmRelease; }
    QObject* DismissReleaseConfirmCommand() { return &m_dismissRelease; }
    // Records the version asked for, as the real row would open its question.
    Q_INVOKABLE void AskInstallRelease(const QString& version)
    {
        asked = version;
        emit changed();
    }

    // Left as a null QImage by default, so a row shows no screenshot unless a test assigns one.
    QImage Screenshot;
    QString ProductId = QStringLiteral("the-hall");
    QString Name = QStringLiteral("The Hall");
    QString StatusText = QStringLiteral("update available");
    QString KindLabel = QStringLiteral("Plugin");
    QString InstalledVersion = QStringLiteral("3.0.0");
    QString AvailableVersion = QStringLiteral("3.1.0");
    bool IsNewProduct = false;
    bool IsUpdate = true;
    bool IsOk = false;
    bool IsMuted = false;
    bool HasDescription = false;
    QVariantList DescriptionParts;
    bool HasChanges = true;
    QVariantList Changes;
    bool ShowUninstallLink = true;
    QString GetItLabel = QStringLiteral("Update \u2192");
    bool ShowGetIt = true;
    bool IsBusy = false;
    bool IsInstallerRunning = false;
    double Percent = 0;
    bool Indeterminate = false;
    QString StatusMessage;
    bool HasOperationError = false;
    QString OperationError;
    bool IsConfirmingUninstall = false;
    bool IsConfirmingBreakingUpdate = false;
    QString SoundChangeNote;
    bool HasSoundChangeNote = false;
    bool SoundChangeIsWarning = false;
    bool IsSkipped = false;
    bool CanSkip = false;
    QVariantList EarlierReleases;
    bool HasEarlierReleases = false;
    bool CanInstallRelease = true;
    bool IsConfirmingRelease = false;
    QString ConfirmingRelease;
    QString ReleaseQuestion;
    QString ReleaseNote;
    QVariantList ReleasesUndone;
    QString asked;

signals:
    void changed();
    void isBusyChanged();

private:
    // These commands have no QObject parent. They are destroyed as plain members when the row is
    // destroyed.
    FakeCommand m_showChangelog, m_uninstall, m_getIt, m_getItCancel, m_confirmUninstall, m_dismissUninstall,
        m_confirmBreaking, m_dismissBreaking, m_skip, m_unskip, m_confirmRelease, m_dismissRelease;
};

// One entry of the music-system choice. Its fields are plain writable properties, and a test reads
// or sets IsSelected directly.
class FakeMusicSystem : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool IsSelected MEMBER IsSelected NOTIFY changed)
    Q_PROPERTY(QString Title MEMBER Title NOTIFY changed)
    Q_PROPERTY(QString Detail MEMBER Detail NOTIFY changed)
public:
    using QObject::QObject;
    bool IsSelected = false;
    QString Title;
    QString Detail;
signals:
    void changed();
};

// Its defaults show the "All" filter in cards view, online, with a catalog present, no
// music-system choice, no AAX option and no sort column. This is the state a window starts in when
// a test changes nothing.
class FakeMain : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString StatusLine MEMBER StatusLine NOTIFY changed)
    Q_PROPERTY(bool IsFilterAll MEMBER IsFilterAll NOTIFY changed)
    Q_PROPERTY(bool IsFilterPlugins MEMBER IsFilterPlugins NOTIFY changed)
    Q_PROPERTY(bool IsFilterStandalone MEMBER IsFilterStandalone NOTIFY changed)
    Q_PROPERTY(bool IsFilterAddOns MEMBER IsFilterAddOns NOTIFY changed)
    Q_PROPERTY(bool IsCardsView MEMBER IsCardsView NOTIFY changed)
    Q_PROPERTY(bool IsTableView MEMBER IsTableView NOTIFY changed)
    Q_PROPERTY(bool IsOffline MEMBER IsOffline NOTIFY changed)
    Q_PROPERTY(bool HasCatalog MEMBER HasCatalog NOTIFY changed)
    Q_PROPERTY(bool HasMusicSystemChoice MEMBER HasMusicSystemChoice NOTIFY changed)
    Q_PROPERTY(bool ShowAaxOption MEMBER ShowAaxOption NOTIFY changed)
    Q_PROPERTY(bool IncludeAax MEMBER IncludeAax NOTIFY changed)
    Q_PROPERTY(QString TargetSummary MEMBER TargetSummary NOTIFY changed)
    Q_PROPERTY(QString AppVersion MEMBER AppVersion NOTIFY changed)
    Q_PROPERTY(bool ChangelogVisible MEMBER ChangelogVisible NOTIFY changelogVisibleChanged)
    Q_PROPERTY(QObject* ChangelogProduct MEMBER ChangelogProduct NOTIFY changed)
    Q_PROPERTY(QObject* Rows READ Rows CONSTANT)
    Q_PROPERTY(QObject* MusicSystems READ MusicSystems CONSTANT)
    Q_PROPERTY(QObject* RefreshCommand READ RefreshCommand CONSTANT)
    Q_PROPERTY(QObject* SetFilterAllCommand READ SetFilterAllCommand CONSTANT)
    Q_PROPERTY(QObject* SetFilterPluginsCommand READ SetFilterPluginsCommand CONSTANT)
    Q_PROPERTY(QObject* SetFilterStandaloneCommand READ SetFilterStandaloneCommand CONSTANT)
    Q_PROPERTY(QObject* SetFilterAddOnsCommand READ SetFilterAddOnsCommand CONSTANT)
    Q_PROPERTY(QObject* SetCardsViewCommand READ SetCardsViewCommand CONSTANT)
    Q_PROPERTY(QObject* SetTableViewCommand READ SetTableViewCommand CONSTANT)
    Q_PROPERTY(QObject* CloseChangelogCommand READ CloseChangelogCommand CONSTANT)
    Q_PROPERTY(QString SearchText MEMBER SearchText NOTIFY changed)
    Q_PROPERTY(QString SortColumnName MEMBER SortColumnName NOTIFY changed)
    Q_PROPERTY(bool SortDescending MEMBER SortDescending NOTIFY changed)
    Q_PROPERTY(QObject* SortByNameCommand READ SortByNameCommand CONSTANT)
    Q_PROPERTY(QObject* SortByTypeCommand READ SortByTypeCommand CONSTANT)
    Q_PROPERTY(QObject* SortByStatusCommand READ SortByStatusCommand CONSTANT)
    Q_PROPERTY(QObject* SortByAvailableCommand READ SortByAvailableCommand CONSTANT)
public:
    // The lambda is bound to `this` as its context object, so the connection is dropped when the
    // FakeMain is destroyed.
    explicit FakeMain(QObject* parent = nullptr) : QObject(parent)
    {
        connect(this, &FakeMain::changelogVisibleChanged, this, &FakeMain::changed);
        // "Close" does what the real command does.
        connect(&m_closeChangelog, &FakeCommand::executedNow, this, [this] {
            ChangelogVisible = false;
            emit changelogVisibleChanged();
        });
    }
    QObject* Rows() { return &m_rows; }
    QObject* MusicSystems() { return &m_musicSystems; }
    QObject* RefreshCommand() { return &m_refresh; }
    QObject* SetFilterAllCommand() { return &m_all; }
    QObject* SetFilterPluginsCommand() { return &m_plugins; }
    QObject* SetFilterStandaloneCommand() { return &m_standalone; }
    QObject* SetFilterAddOnsCommand() { return &m_addOns; }
    QObject* SetCardsViewCommand() { return &m_cards; }
    QObject* SetTableViewCommand() { return &m_table; }
    QObject* CloseChangelogCommand() { return &m_closeChangelog; }
    QObject* SortByNameCommand() { return &m_sortByName; }
    QObject* SortByTypeCommand() { return &m_sortByType; }
    QObject* SortByStatusCommand() { return &m_sortByStatus; }
    QObject* SortByAvailableCommand() { return &m_sortByAvailable; }

    // Rows and options for the lists, owned here.
    Q_INVOKABLE QObject* addRow()
    {
        auto* row = new FakeRow(this);
        m_rows.Append(row);
        return row;
    }
    // What a refresh does: every row anew, as many as before, for the same products; `props` are
    // set on every new row before the list has it. With `dropOld`, the old rows are deleted later,
    // as the real refresh deletes them.
    Q_INVOKABLE void renewRows(const QVariantMap& props = {}, bool dropOld = false)
    {
        // The old row pointers are collected before Clear, because after Clear the list can no
        // longer hand them out for the deferred deletions at the end.
        QList<QObject*> old;
        for (int i = 0; i < m_rows.Count(); ++i)
            old.append(m_rows.At(i));
        QList<FakeRow*> fresh;
        // The new row at index i takes ProductId and Name from the old row at index i. With two
        // rows in the list, the list is rebuilt from two new rows for the same two products, in
        // the same order.
        for (int i = 0; i < m_rows.Count(); ++i) {
            auto* row = new FakeRow(this);
            const auto* old = qobject_cast<FakeRow*>(m_rows.At(i));
            row->ProductId = old->ProductId;
            row->Name = old->Name;
            // The props go on before the row reaches the list, so a view never sees a new row in
            // its default state first.
            for (auto it = props.begin(); it != props.end(); ++it)
                row->setProperty(it.key().toUtf8().constData(), it.value());
            fresh.append(row);
        }
        // Clear runs before any new row is appended, so the list holds only the new rows and never
        // a mix of old and new.
        m_rows.Clear();
        for (FakeRow* row : fresh)
            m_rows.Append(row);
        // Without `dropOld`, the old rows stay alive as children of this FakeMain until it is
        // destroyed, so a view that still holds one can read it safely.
        if (dropOld)
            for (QObject* row : old)
                row->deleteLater();
    }
    // What a filter does: the list becomes these rows (a subset of the rows added, in their
    // order), by the changes a view can follow without rebuilding the rows that stay.
    Q_INVOKABLE void showRows(const QVariantList& rows)
    {
        QList<QObject*> items;
        for (const QVariant& row : rows)
            items.append(row.value<QObject*>());
        // Each QVariant is unwrapped to a QObject pointer, and the result is handed to the list in
        // the order the test gave.
        m_rows.Assign(items);
    }
    // What the main view model does with a row it drops: tells the list's views, then deletes it
    // later.
    Q_INVOKABLE void retireRow(QObject* row)
    {
        // Retire goes first so the list's views let go of the row. The deleteLater that follows
        // keeps the object alive until the deferred deletions run, for example through
        // runDeferredDeletes.
        m_rows.Retire(row);
        row->deleteLater();
    }
    // What the event loop does when the program quits: the deletions asked for run, and nothing
    // queued for later (Qt.callLater) runs any more.
    Q_INVOKABLE void runDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // The option is a child of this FakeMain and starts unselected, with only its title set.
    Q_INVOKABLE QObject* addMusicSystem(const QString& title)
    {
        auto* option = new FakeMusicSystem(this);
        option->Title = title;
        m_musicSystems.Append(option);
        return option;
    }
    // Emits only changelogVisibleChanged. The constructor's connection turns that into `changed`
    // as well.
    Q_INVOKABLE void setChangelogVisible(bool visible)
    {
        ChangelogVisible = visible;
        emit changelogVisibleChanged();
    }

    QString StatusLine = QStringLiteral("2 updates available \u00b7 checked 12:00");
    bool IsFilterAll = true;
    bool IsFilterPlugins = false;
    bool IsFilterStandalone = false;
    bool IsFilterAddOns = false;
    bool IsCardsView = true;
    bool IsTableView = false;
    bool IsOffline = false;
    bool HasCatalog = true;
    bool HasMusicSystemChoice = false;
    bool ShowAaxOption = false;
    bool IncludeAax = false;
    QString TargetSummary = QStringLiteral("Plug-ins install on the system running now, as usual.");
    QString AppVersion = QStringLiteral("1.0.0");
    bool ChangelogVisible = false;
    QObject* ChangelogProduct = nullptr;
    QString SearchText;
    QString SortColumnName = QStringLiteral("None");
    bool SortDescending = false;

signals:
    void changed();
    void changelogVisibleChanged();

private:
    // The lists are members, so their destructors run before QObject's destructor deletes the rows
    // and options parented to this FakeMain. The lists therefore go first.
    ObjectListModel m_rows{QByteArrayLiteral("row"), nullptr};
    ObjectListModel m_musicSystems{QByteArrayLiteral("option"), nullptr};
    FakeCommand m_refresh, m_all, m_plugins, m_standalone, m_addOns, m_cards, m_table, m_closeChangelog;
    FakeCommand m_sortByName, m_sortByType, m_sortByStatus, m_sortByAvailable;
};

} // namespace Quenmark::Testing
