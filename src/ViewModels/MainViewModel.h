#pragma once

#include "Services/Settings/AppSettings.h"
#include "Services/Catalog/CatalogResult.h"
#include "Services/Common/SiteAddress.h"
#include "Services/Status/DetectedInstall.h"
#include "ViewModels/AsyncCommand.h"
#include "ViewModels/Command.h"
#include "ViewModels/MainServices.h"
#include "ViewModels/MusicSystemOptionViewModel.h"
#include "ViewModels/ObjectListModel.h"
#include "ViewModels/ProductOperation.h"
#include "ViewModels/ProductRowViewModel.h"
#include "ViewModels/UpdateAll.h"
#include "ViewModels/ViewEnums.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QPromise>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>

namespace Quenmark {

// The state behind the main window: the refresh that turns the catalog into one row per product,
// add-on and pending self-update; the filtered rows, the filter and view choices, the status
// line, the offline flag, the changelog overlay, and the macOS music-system chooser (inert here).
// Keeps the user's choices in the settings file. Lives on the user-interface thread.
//
// Notifications: a change stores the value, runs its side effect, then emits its own changed
// signal followed by those of its dependents, in the order the rules list them (Qt has no
// "changing" signal to send before). Setting an unchanged value does nothing at all.
class MainViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application creates the one main view model.")

    Q_PROPERTY(bool HasMusicSystemChoice READ HasMusicSystemChoice NOTIFY hasMusicSystemChoiceChanged)
    Q_PROPERTY(Quenmark::MusicSystemOptionViewModel* SelectedSystem READ SelectedSystem NOTIFY selectedSystemChanged)
    Q_PROPERTY(bool IncludeAax READ IncludeAax WRITE SetIncludeAax NOTIFY includeAaxChanged)
    Q_PROPERTY(bool IsBusy READ IsBusy NOTIFY isBusyChanged)
    Q_PROPERTY(QString StatusLine READ StatusLine NOTIFY statusLineChanged)
    Q_PROPERTY(bool IsOffline READ IsOffline NOTIFY isOfflineChanged)
    // Whether the last refresh gave a catalog (from the site or the cache): offline without one,
    // there is no earlier check to show.
    Q_PROPERTY(bool HasCatalog READ HasCatalog NOTIFY hasCatalogChanged)
    Q_PROPERTY(int UpdatesAvailable READ UpdatesAvailable NOTIFY updatesAvailableChanged)
    Q_PROPERTY(int NewProductsAvailable READ NewProductsAvailable NOTIFY newProductsAvailableChanged)
    Q_PROPERTY(bool ChangelogVisible READ ChangelogVisible NOTIFY changelogVisibleChanged)
    Q_PROPERTY(Quenmark::ProductRowViewModel* ChangelogProduct READ ChangelogProduct NOTIFY changelogProductChanged)
    Q_PROPERTY(Quenmark::ViewEnums::ProductFilter Filter READ Filter WRITE SetFilter NOTIFY filterChanged)
    Q_PROPERTY(Quenmark::ViewEnums::ViewMode ViewMode READ ViewMode WRITE SetViewMode NOTIFY viewModeChanged)
    // Finding and sorting: the search text narrows the rows the filter chooses (by name, letter
    // case and accents ignored); the sort column orders them. Neither changes what is counted.
    Q_PROPERTY(QString SearchText READ SearchText WRITE SetSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(Quenmark::ViewEnums::SortColumn SortColumn READ SortColumn NOTIFY sortColumnChanged)
    // The sort column as the settings file names it ("Name", ...; "None" for the list's own order).
    Q_PROPERTY(QString SortColumnName READ SortColumnName NOTIFY sortColumnChanged)
    Q_PROPERTY(bool SortDescending READ SortDescending NOTIFY sortDescendingChanged)

    Q_PROPERTY(bool IsFilterAll READ IsFilterAll NOTIFY isFilterAllChanged)
    Q_PROPERTY(bool IsFilterPlugins READ IsFilterPlugins NOTIFY isFilterPluginsChanged)
    Q_PROPERTY(bool IsFilterStandalone READ IsFilterStandalone NOTIFY isFilterStandaloneChanged)
    Q_PROPERTY(bool IsFilterAddOns READ IsFilterAddOns NOTIFY isFilterAddOnsChanged)
    Q_PROPERTY(bool IsCardsView READ IsCardsView NOTIFY isCardsViewChanged)
    Q_PROPERTY(bool IsTableView READ IsTableView NOTIFY isTableViewChanged)
    Q_PROPERTY(bool ShowAaxOption READ ShowAaxOption NOTIFY showAaxOptionChanged)
    Q_PROPERTY(QString TargetSummary READ TargetSummary NOTIFY targetSummaryChanged)
    Q_PROPERTY(QString AppVersion READ AppVersion CONSTANT)
    Q_PROPERTY(Quenmark::ObjectListModel* Rows READ Rows CONSTANT)
    Q_PROPERTY(Quenmark::ObjectListModel* MusicSystems READ MusicSystems CONSTANT)
    // "Update all": its button, confirmation, run and summary.
    Q_PROPERTY(Quenmark::UpdateAll* UpdateAll READ GetUpdateAll CONSTANT)

    Q_PROPERTY(Quenmark::AsyncCommand* RefreshCommand READ RefreshCommand CONSTANT)
    Q_PROPERTY(Quenmark::Command* SetFilterAllCommand READ SetFilterAllCommand CONSTANT)
    Q_PROPERTY(Quenmark::Command* SetFilterPluginsCommand READ SetFilterPluginsCommand CONSTANT)
    Q_PROPERTY(Quenmark::Command* SetFilterStandaloneCommand READ SetFilterStandaloneCommand CONSTANT)
    Q_PROPERTY(Quenmark::Command* SetFilterAddOnsCommand READ SetFilterAddOnsCommand CONSTANT)
    Q_PROPERTY(Quenmark::Command* SetCardsViewCommand READ SetCardsViewCommand CONSTANT)
    Q_PROPERTY(Quenmark::Command* SetTableViewCommand READ SetTableViewCommand CONSTANT)
    Q_PROPERTY(Quenmark::Command* CloseChangelogCommand READ CloseChangelogCommand CONSTANT)
    Q_PROPERTY(Quenmark::Command* SortByNameCommand READ SortByNameCommand CONSTANT)
    Q_PROPERTY(Quenmark::Command* SortByTypeCommand READ SortByTypeCommand CONSTANT)
    Q_PROPERTY(Quenmark::Command* SortByStatusCommand READ SortByStatusCommand CONSTANT)
    Q_PROPERTY(Quenmark::Command* SortByAvailableCommand READ SortByAvailableCommand CONSTANT)

public:
    explicit MainViewModel(MainServices services = MainServices::ForSite(), QObject* parent = nullptr);
    ~MainViewModel() override;

    bool HasMusicSystemChoice() const { return m_hasMusicSystemChoice; }
    MusicSystemOptionViewModel* SelectedSystem() const { return m_selectedSystem; }
    bool IncludeAax() const { return m_includeAax; }
    void SetIncludeAax(bool include);
    bool IsBusy() const { return m_isBusy; }
    const QString& StatusLine() const { return m_statusLine; }
    bool IsOffline() const { return m_isOffline; }
    bool HasCatalog() const { return m_hasCatalog; }
    int UpdatesAvailable() const { return m_updatesAvailable; }
    int NewProductsAvailable() const { return m_newProductsAvailable; }
    bool ChangelogVisible() const { return m_changelogVisible; }
    ProductRowViewModel* ChangelogProduct() const { return m_changelogProduct; }
    Quenmark::ProductFilter Filter() const { return m_filter; }
    void SetFilter(Quenmark::ProductFilter filter);
    Quenmark::ViewMode ViewMode() const { return m_viewMode; }
    void SetViewMode(Quenmark::ViewMode mode);
    const QString& SearchText() const { return m_searchText; }
    void SetSearchText(const QString& text);
    Quenmark::SortColumn SortColumn() const { return m_sortColumn; }
    QString SortColumnName() const { return MemberName(m_sortColumn); }
    bool SortDescending() const { return m_sortDescending; }
    // A header click: another column sorts by it, ascending; the same column again reverses.
    // Saved in the settings.
    void SortBy(Quenmark::SortColumn column);

    bool IsFilterAll() const { return m_filter == ProductFilter::All; }
    bool IsFilterPlugins() const { return m_filter == ProductFilter::Plugins; }
    bool IsFilterStandalone() const { return m_filter == ProductFilter::Standalone; }
    bool IsFilterAddOns() const { return m_filter == ProductFilter::AddOns; }
    bool IsCardsView() const { return m_viewMode == ViewMode::Cards; }
    bool IsTableView() const { return m_viewMode == ViewMode::Table; }
    bool ShowAaxOption() const;
    QString TargetSummary() const;
    const QString& AppVersion() const { return m_appVersion; }
    ObjectListModel* Rows() const { return m_rows; }
    ObjectListModel* MusicSystems() const { return m_musicSystems; }
    Quenmark::UpdateAll* GetUpdateAll() const { return m_updateAll; }
    // Every row of the last refresh, sorted, before filtering.
    const QList<ProductRowViewModel*>& AllRows() const { return m_allRows; }
    // The product names of the current catalog that rows mark in descriptions.
    const QList<QString>& CatalogNames() const { return *m_catalogNames; }

    // The commands, made with the view model.
    AsyncCommand* RefreshCommand() const { return m_refreshCommand; }
    Command* SetFilterAllCommand() const { return m_setFilterAllCommand; }
    Command* SetFilterPluginsCommand() const { return m_setFilterPluginsCommand; }
    Command* SetFilterStandaloneCommand() const { return m_setFilterStandaloneCommand; }
    Command* SetFilterAddOnsCommand() const { return m_setFilterAddOnsCommand; }
    Command* SetCardsViewCommand() const { return m_setCardsViewCommand; }
    Command* SetTableViewCommand() const { return m_setTableViewCommand; }
    Command* CloseChangelogCommand() const { return m_closeChangelogCommand; }
    Command* SortByNameCommand() const { return m_sortByNameCommand; }
    Command* SortByTypeCommand() const { return m_sortByTypeCommand; }
    Command* SortByStatusCommand() const { return m_sortByStatusCommand; }
    Command* SortByAvailableCommand() const { return m_sortByAvailableCommand; }

    // The refresh; the future finishes when it has ended. Asked for while one runs, it runs once
    // more right after that one (however often it was asked for meanwhile), and the future
    // finishes when that second run has ended: an install that ends during a refresh still gets
    // its product detected again. It never carries an exception: an unexpected failure is shown in
    // the status line.
    QFuture<void> RefreshAsync();
    // The refresh's second half, once the catalog has arrived: detection, statuses, rows, counters,
    // known products and the status line. Runs on the user-interface thread (public for the
    // benchmark, which times it without the network).
    void ApplyCatalog(const CatalogResult& result);
    void ShowChangelog(ProductRowViewModel* row);
    void CloseChangelog();
    std::optional<MacInstallDestination> PluginTarget() const;
    std::optional<MacInstallDestination> AddOnTarget() const;
    // The settings have changed: they are written a moment later, once for a burst of changes (a
    // person clicking through the filters), and at the latest when the application quits or this
    // object goes.
    void SaveSettings();
    // Writes changed settings now; nothing when nothing has changed since the last write.
    void FlushSettings();
    bool HasUnsavedSettings() const { return m_settingsChanged; }
    static constexpr std::chrono::milliseconds SettingsDelay{250};
    // The window's place at its last close, as loaded; and its place now, kept with every later
    // save of the settings and saved at once.
    const std::optional<WindowState>& SavedWindow() const { return m_settings.Window; }
    void RememberWindow(const WindowState& window);
    bool CanRefresh() const { return !m_isBusy; }
    void ApplyFilter();
    // The rows `Rows` shows: those of the full row list that pass the filter and the search, in
    // the chosen sort order (a stable sort of the full list's order, so ties keep it).
    QList<ProductRowViewModel*> ShownRows() const;
    // Sorts `rows` by the column, stably in either direction: rows that tie keep their order.
    static void SortRows(QList<ProductRowViewModel*>& rows, Quenmark::SortColumn column, bool descending);
    // The action state of the product (or add-on, "<product>+<add-on>") with this row id, which
    // every row built for it shares; created on first use and kept for the view model's life.
    ProductOperation* OperationFor(const QString& rowId);

    // Remembers the user's skip of a product's update (a version) or forgets it (none), saves the
    // settings and refreshes; the future finishes when the rows show it.
    QFuture<void> SetSkippedVersion(const QString& productId, const std::optional<QString>& version);
    const OrderedMap<QString>& SkippedVersions() const { return m_settings.SkippedVersions; }

    // The status line after a refresh with a catalog.
    static QString StatusLineFor(const CatalogResult& result, int newCount, int updates);
    // "major.minor.patch" of a version stamp; "0.1.0" when it names none.
    static QString ThreeComponentVersion(const QString& stamp);

signals:
    void hasMusicSystemChoiceChanged();
    void selectedSystemChanged();
    void includeAaxChanged();
    void isBusyChanged();
    void statusLineChanged();
    void isOfflineChanged();
    void hasCatalogChanged();
    void updatesAvailableChanged();
    void newProductsAvailableChanged();
    void changelogVisibleChanged();
    void changelogProductChanged();
    void filterChanged();
    void viewModeChanged();
    void searchTextChanged();
    void sortColumnChanged();
    void sortDescendingChanged();
    void isFilterAllChanged();
    void isFilterPluginsChanged();
    void isFilterStandaloneChanged();
    void isFilterAddOnsChanged();
    void isCardsViewChanged();
    void isTableViewChanged();
    void showAaxOptionChanged();
    void targetSummaryChanged();

private:
    void SetIsBusy(bool busy);
    void SetStatusLine(const QString& line);
    void SetIsOffline(bool offline);
    void SetHasCatalog(bool hasCatalog);
    void SetUpdatesAvailable(int count);
    void SetNewProductsAvailable(int count);
    void SetChangelogVisible(bool visible);
    void SetChangelogProduct(ProductRowViewModel* row);
    void OnIncludeAaxChanged(bool include);

    void BuildRows(const Catalog& catalog, const QSet<QString>& newIds, QList<ProductRowViewModel*>& rows,
                   int& updates);
    ProductRowViewModel* MakeRow(const ProductStatus& status, bool isNew,
                                 ProductRowViewModel::TargetProvider targetProvider);
    void ReplaceRows(QList<ProductRowViewModel*> rows);
    // The open changelog shows the row a refresh built for its product, so that what it offers
    // (skip, earlier releases) is the current state.
    void FollowChangelogProduct();
    // Deletes a row nothing shows any longer (the changelog overlay may still show a dropped row).
    void ReleaseRow(ProductRowViewModel* row);
    void EndRefresh();
    // An update-all run's summary goes into the status line once no refresh is running.
    void ShowUpdateAllSummary(const QString& summary);
    QFuture<void> StartRefresh();
    void MakeCommands();
    // Writes m_settings with the filter, view and sort as they are now.
    void WriteSettings();

    MainServices m_services;
    SiteAddress m_site;
    QString m_appVersion;

    bool m_hasMusicSystemChoice = false;
    MusicSystemOptionViewModel* m_selectedSystem = nullptr;
    bool m_includeAax = false;
    bool m_isBusy = false;
    QString m_statusLine;
    bool m_isOffline = false;
    bool m_hasCatalog = false;
    int m_updatesAvailable = 0;
    int m_newProductsAvailable = 0;
    bool m_changelogVisible = false;
    ProductRowViewModel* m_changelogProduct = nullptr;
    Quenmark::ProductFilter m_filter = ProductFilter::All;
    Quenmark::ViewMode m_viewMode = ViewMode::Cards;
    QString m_searchText;
    Quenmark::SortColumn m_sortColumn = SortColumn::None;
    bool m_sortDescending = false;

    ObjectListModel* m_rows = nullptr;
    ObjectListModel* m_musicSystems = nullptr;
    QList<ProductRowViewModel*> m_allRows;
    // During a refresh: the last refresh's rows that MakeRow may hand out again, by product.
    QHash<QString, ProductRowViewModel*> m_reusableRows;
    // The settings as loaded and changed since; the filter, view and sort are kept above as what
    // they mean and put in when the settings are written.
    AppSettings m_settings;
    bool m_loadingOptions = false;
    bool m_settingsChanged = false;
    QTimer* m_settingsTimer = nullptr;
    std::stop_source m_refreshStop{std::nostopstate};
    // The refresh asked for while one ran; it runs when that one ends.
    std::shared_ptr<QPromise<void>> m_queuedRefresh;
    QHash<QString, ProductOperation*> m_operations;
    Quenmark::UpdateAll* m_updateAll = nullptr;
    // One list for the whole program; each refresh with a catalog replaces its content.
    std::shared_ptr<QList<QString>> m_catalogNames = std::make_shared<QList<QString>>();
    // What every row is built with; MakeRow adds the row's own part.
    RowContext m_rowContext;

    AsyncCommand* m_refreshCommand = nullptr;
    Command* m_setFilterAllCommand = nullptr;
    Command* m_setFilterPluginsCommand = nullptr;
    Command* m_setFilterStandaloneCommand = nullptr;
    Command* m_setFilterAddOnsCommand = nullptr;
    Command* m_setCardsViewCommand = nullptr;
    Command* m_setTableViewCommand = nullptr;
    Command* m_closeChangelogCommand = nullptr;
    Command* m_sortByNameCommand = nullptr;
    Command* m_sortByTypeCommand = nullptr;
    Command* m_sortByStatusCommand = nullptr;
    Command* m_sortByAvailableCommand = nullptr;
};

} // namespace Quenmark
