/*
 * Sets up the main view model, its plain property setters, its commands, the delayed saving of
 * settings and the changelog overlay's row. The constructor loads the settings once and turns the
 * stored filter, view and sort names back into enums. It also wires a single-shot timer, so that
 * SaveSettings only marks the settings changed and FlushSettings writes them once per burst of
 * changes. Each setter returns early on an unchanged value, stores the new one, runs its side
 * effect and then emits. The overlay can show a row the list no longer holds, so replacing its row
 * hands the previous one to ReleaseRow.
 */
#include "ViewModels/MainViewModel.h"

#include "BuildConfig.h"
#include "Services/Status/SkippedVersions.h"

#include <QCoreApplication>
#include <QStringList>

namespace Quenmark {

// m_site and m_settings read m_services. They get valid values only because m_services is declared
// before them in the class: members are initialised in declaration order, not in this list's
// order.
MainViewModel::MainViewModel(MainServices services, QObject* parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_site(m_services.SiteBase),
      m_appVersion(ThreeComponentVersion(QString::fromUtf8(Build::Version))),
      m_rows(new ObjectListModel(QByteArrayLiteral("row"), this)),
      m_musicSystems(new ObjectListModel(QByteArrayLiteral("option"), this)),
      // Read once; nothing is filtered, saved or fetched here. The stored choices are taken as they
      // are, without notifications.
      m_settings(m_services.Settings.Load())
{
    // A stored name that no longer parses falls back to the default instead of failing: an unknown
    // filter gives All, an unknown view Cards.
    m_filter = ParseProductFilter(m_settings.Filter).value_or(ProductFilter::All);
    m_viewMode = ParseViewMode(m_settings.View).value_or(ViewMode::Cards);
    if (m_settings.Sort) {
        // Descending is kept only with a real column. A stored sort on an unknown column, or on
        // None, gives None ascending, so SortDescending is never true with no column.
        m_sortColumn = ParseSortColumn(m_settings.Sort->Column).value_or(SortColumn::None);
        m_sortDescending = m_sortColumn != SortColumn::None && m_settings.Sort->Descending;
    }

    // Single-shot and restarted by each SaveSettings: four filter clicks 100 ms apart give one
    // write, 250 ms after the last click.
    m_settingsTimer = new QTimer(this);
    m_settingsTimer->setSingleShot(true);
    m_settingsTimer->setInterval(SettingsDelay);
    connect(m_settingsTimer, &QTimer::timeout, this, &MainViewModel::FlushSettings);
    // The windowed program ends the process right after its event loop, without destructors.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &MainViewModel::FlushSettings);

    // The lambda returns m_allRows as it is when UpdateAll calls it, so later refreshes are seen.
    m_updateAll = new Quenmark::UpdateAll(m_services.Installer, [this] { return m_allRows; }, this);
    connect(m_updateAll, &UpdateAll::finished, this, &MainViewModel::ShowUpdateAllSummary);
    MakeCommands();

    // Filled once here; each row built later is given these services and callbacks. The callbacks
    // capture this view model.
    m_rowContext.Installer = m_services.Installer;
    m_rowContext.PictureService = m_services.Pictures;
    m_rowContext.PictureDecoder = m_services.PictureDecoder;
    m_rowContext.CatalogNames = m_catalogNames;
    m_rowContext.Quit = m_services.Quit;
    m_rowContext.ShowChangelog = [this](ProductRowViewModel* row) { ShowChangelog(row); };
    m_rowContext.Refresh = [this] { return RefreshAsync(); };
    m_rowContext.SetSkippedVersion = [this](const QString& productId, const std::optional<QString>& version) {
        return SetSkippedVersion(productId, version);
    };
}

MainViewModel::~MainViewModel()
{
    // Settings still waiting on the timer would otherwise never be written.
    FlushSettings();
    // A fetch still running is abandoned; its continuation is dropped with this object.
    if (m_refreshStop.stop_possible())
        m_refreshStop.request_stop();
}

QString MainViewModel::ThreeComponentVersion(const QString& stamp)
{
    const QString trimmed = stamp.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("0.1.0");
    QStringList fields = trimmed.split(QLatin1Char('.')).mid(0, 3);
    while (fields.size() < 3)
        fields.append(QStringLiteral("0"));
    return fields.join(QLatin1Char('.'));
}

// ---- properties -----------------------------------------------------------------------------

void MainViewModel::SetIncludeAax(bool include)
{
    if (m_includeAax == include)
        return;
    m_includeAax = include;
    // The side effect runs before the signal, in the notification order the class keeps.
    OnIncludeAaxChanged(include);
    emit includeAaxChanged();
}

void MainViewModel::OnIncludeAaxChanged(bool include)
{
    // While m_loadingOptions is set, the value still changes and is signalled, but it is neither
    // put into the settings nor saved.
    if (m_loadingOptions)
        return;
    m_settings.MacIncludeAax = include;
    SaveSettings();
}

void MainViewModel::SetIsBusy(bool busy)
{
    if (m_isBusy == busy)
        return;
    m_isBusy = busy;
    emit isBusyChanged();
}

void MainViewModel::SetStatusLine(const QString& line)
{
    if (m_statusLine == line)
        return;
    m_statusLine = line;
    emit statusLineChanged();
}

void MainViewModel::SetIsOffline(bool offline)
{
    if (m_isOffline == offline)
        return;
    m_isOffline = offline;
    emit isOfflineChanged();
}

void MainViewModel::SetHasCatalog(bool hasCatalog)
{
    if (m_hasCatalog == hasCatalog)
        return;
    m_hasCatalog = hasCatalog;
    emit hasCatalogChanged();
}

void MainViewModel::SetUpdatesAvailable(int count)
{
    if (m_updatesAvailable == count)
        return;
    m_updatesAvailable = count;
    emit updatesAvailableChanged();
}

void MainViewModel::SetNewProductsAvailable(int count)
{
    if (m_newProductsAvailable == count)
        return;
    m_newProductsAvailable = count;
    emit newProductsAvailableChanged();
}

void MainViewModel::SetChangelogVisible(bool visible)
{
    if (m_changelogVisible == visible)
        return;
    m_changelogVisible = visible;
    emit changelogVisibleChanged();
}

void MainViewModel::SetChangelogProduct(ProductRowViewModel* row)
{
    if (m_changelogProduct == row)
        return;
    // The old row is released only after the signal, so the overlay has moved on before the row it
    // showed may be deleted.
    ProductRowViewModel* previous = m_changelogProduct;
    m_changelogProduct = row;
    emit changelogProductChanged();
    if (previous)
        ReleaseRow(previous);
}

void MainViewModel::SetFilter(Quenmark::ProductFilter filter)
{
    if (m_filter == filter)
        return;
    m_filter = filter;
    // Rows is re-filtered before any signal, so handlers of filterChanged already see the filtered
    // list. All four IsFilter signals fire, though at most two of them change.
    ApplyFilter();
    SaveSettings();
    emit filterChanged();
    emit isFilterAllChanged();
    emit isFilterPluginsChanged();
    emit isFilterStandaloneChanged();
    emit isFilterAddOnsChanged();
}

void MainViewModel::SetViewMode(Quenmark::ViewMode mode)
{
    if (m_viewMode == mode)
        return;
    m_viewMode = mode;
    // A view change saves the choice but leaves the rows as they are.
    SaveSettings();
    emit viewModeChanged();
    emit isCardsViewChanged();
    emit isTableViewChanged();
}

bool MainViewModel::ShowAaxOption() const
{
    // Null when no system is chosen, which means nothing to offer.
    return m_selectedSystem && !m_selectedSystem->IsRunningSystem();
}

QString MainViewModel::TargetSummary() const
{
    if (ShowAaxOption())
        return QStringLiteral("Plug-ins will install on \u201C") + m_selectedSystem->SystemName()
            + QStringLiteral("\u201D, with no extra steps \u2014 just your Mac's password.");
    return QStringLiteral("Plug-ins install on the system running now, as usual.");
}

// ---- commands -------------------------------------------------------------------------------

void MainViewModel::MakeCommands()
{
    // Enabled only while no refresh is busy; the command's stop token is not used here.
    m_refreshCommand = new AsyncCommand([this](std::stop_token) { return RefreshAsync(); },
                                        [this] { return CanRefresh(); }, {}, this);
    // Every simple command is owned by this object and has no enabling condition.
    const auto make = [this](Command::Action action) { return new Command(std::move(action), {}, this); };
    m_setFilterAllCommand = make([this] { SetFilter(ProductFilter::All); });
    m_setFilterPluginsCommand = make([this] { SetFilter(ProductFilter::Plugins); });
    m_setFilterStandaloneCommand = make([this] { SetFilter(ProductFilter::Standalone); });
    m_setFilterAddOnsCommand = make([this] { SetFilter(ProductFilter::AddOns); });
    m_setCardsViewCommand = make([this] { SetViewMode(ViewMode::Cards); });
    m_setTableViewCommand = make([this] { SetViewMode(ViewMode::Table); });
    m_closeChangelogCommand = make([this] { CloseChangelog(); });
    m_sortByNameCommand = make([this] { SortBy(SortColumn::Name); });
    m_sortByTypeCommand = make([this] { SortBy(SortColumn::Type); });
    m_sortByStatusCommand = make([this] { SortBy(SortColumn::Status); });
    m_sortByAvailableCommand = make([this] { SortBy(SortColumn::Available); });
}

// ---- operations -----------------------------------------------------------------------------

void MainViewModel::ShowUpdateAllSummary(const QString& summary)
{
    // While a refresh runs, the summary waits for the refresh to end so that the refresh's own
    // status line does not replace it. The single-shot connection fires on the next isBusyChanged,
    // and the check inside still makes sure the refresh has ended.
    if (!m_isBusy) {
        SetStatusLine(summary);
        return;
    }
    connect(
        this, &MainViewModel::isBusyChanged, this,
        [this, summary] {
            if (!m_isBusy)
                SetStatusLine(summary);
        },
        Qt::SingleShotConnection);
}

void MainViewModel::ShowChangelog(ProductRowViewModel* row)
{
    // The product is set before the overlay is shown, so it never opens on the previous product.
    SetChangelogProduct(row);
    SetChangelogVisible(true);
}

void MainViewModel::CloseChangelog()
{
    SetChangelogVisible(false);
}

std::optional<MacInstallDestination> MainViewModel::PluginTarget() const
{
    // The same condition as ShowAaxOption: the running system needs no destination.
    if (!m_selectedSystem || m_selectedSystem->IsRunningSystem())
        return std::nullopt;
    return MacInstallDestination{m_selectedSystem->RootPath(), m_includeAax};
}

std::optional<MacInstallDestination> MainViewModel::AddOnTarget() const
{
    std::optional<MacInstallDestination> target = PluginTarget();
    // Add-ons go to the same system root as plug-ins but never with AAX.
    if (target)
        target->IncludeAax = false;
    return target;
}

void MainViewModel::SaveSettings()
{
    // Restarting the running timer pushes the write back another SettingsDelay.
    m_settingsChanged = true;
    m_settingsTimer->start();
}

void MainViewModel::FlushSettings()
{
    if (!m_settingsChanged)
        return;
    // Stopping the timer first keeps a pending timeout from flushing again.
    m_settingsTimer->stop();
    m_settingsChanged = false;
    WriteSettings();
}

void MainViewModel::WriteSettings()
{
    m_settings.Filter = MemberName(m_filter);
    m_settings.View = MemberName(m_viewMode);
    // No column is stored as an absent sort, not as "None".
    m_settings.Sort = m_sortColumn != SortColumn::None ? std::optional(SortChoice{MemberName(m_sortColumn), m_sortDescending})
                                                       : std::nullopt;
    m_services.Settings.Save(m_settings);
}

QFuture<void> MainViewModel::SetSkippedVersion(const QString& productId, const std::optional<QString>& version)
{
    // A reference, so the skip lands in m_settings itself and is written with the next save.
    OrderedMap<QString>& skipped = m_settings.SkippedVersions;
    skipped = version ? SkippedVersions::Skip(skipped, productId, *version) : SkippedVersions::Unskip(skipped, productId);
    SaveSettings();
    // A row's status never changes: the rows are built again, with the skip applied.
    return RefreshAsync();
}

void MainViewModel::FollowChangelogProduct()
{
    // The match is by product id, because a refresh can build a new row object for the same
    // product. With no match, the overlay keeps the row it had.
    if (!m_changelogVisible || !m_changelogProduct)
        return;
    for (ProductRowViewModel* row : std::as_const(m_allRows))
        if (row->ProductId() == m_changelogProduct->ProductId()) {
            SetChangelogProduct(row);
            return;
        }
}

// Flushed at once rather than after the delay: the windowed program ends right after its event
// loop, without destructors.
void MainViewModel::RememberWindow(const WindowState& window)
{
    m_settings.Window = window;
    SaveSettings();
    FlushSettings();
}

void MainViewModel::ApplyFilter()
{
    // The filter, the search and the sort all come here (MainViewModelFind.cpp chooses the rows).
    // Rows that stay keep their place and their cards; a rebuilt row of the same product takes
    // its predecessor's place.
    const QList<ProductRowViewModel*> shown = ShownRows();
    m_rows->Assign(QList<QObject*>(shown.cbegin(), shown.cend()), [](const QObject* row) {
        return static_cast<const ProductRowViewModel*>(row)->ProductId();
    });
}

} // namespace Quenmark
