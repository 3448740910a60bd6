// The refresh: fetch the catalog, detect every product, compute its status and build the rows.
// The fetch runs on the thread pool; everything after it runs on the user-interface thread, where
// detection (one read of the registry per refresh) and status computation are fast enough for the
// catalog's size (measured in bench/MainViewModelBench).

#include "ViewModels/MainViewModel.h"

#include "Services/Common/OperationCanceled.h"
#include "Services/Status/InstallDetector.h"
#include "Services/Status/NewProductTracker.h"
#include "Services/Status/SkippedVersions.h"
#include "Services/Status/StatusCalculator.h"
#include "Services/Common/Blank.h"
#include "ViewModels/UiThread.h"
#include "ViewModels/UnexpectedError.h"

#include <QPointer>

#include <algorithm>

namespace Quenmark {

QFuture<void> MainViewModel::RefreshAsync()
{
    // One refresh at a time. A request while one runs is kept for one more run right after it: the
    // running one may have read the catalog and the registry before the change it was asked for
    // (another install ending).
    if (m_isBusy) {
        if (!m_queuedRefresh) {
            m_queuedRefresh = std::make_shared<QPromise<void>>();
            m_queuedRefresh->start();
        }
        return m_queuedRefresh->future();
    }
    return StartRefresh();
}

QFuture<void> MainViewModel::StartRefresh()
{
    if (m_refreshStop.stop_possible())
        m_refreshStop.request_stop(); // the earlier refresh has ended; its source is done with
    m_refreshStop = std::stop_source();

    SetIsBusy(true);
    m_refreshCommand->RaiseCanExecuteChanged();
    SetStatusLine(QStringLiteral("Checking ") + m_site.Host() + QStringLiteral("\u2026"));

    QFuture<CatalogResult> fetch = Started([&] { return m_services.Catalog.GetAsync(m_refreshStop.get_token()); });
    const QPointer<MainViewModel> self(this);
    return fetch
        .then(UiThread(),
              [self](const CatalogResult& result) {
                  if (self)
                      self->ApplyCatalog(result);
              })
        // A cancellation ends the refresh quietly: rows, counters and status line stay.
        .onFailed(UiThread(), [](const OperationCanceled&) {})
        // Anything unexpected (in the fetch, detection or status computation) is shown in the
        // status line; the rows and counters keep what they held, and the program goes on.
        .onFailed(UiThread(),
                  [self] {
                      if (self)
                          self->SetStatusLine(DescribeUnexpected(std::current_exception()));
                  })
        .onCanceled(UiThread(), [] {})
        .then(UiThread(), [self] {
            if (self)
                self->EndRefresh();
        });
}

void MainViewModel::EndRefresh()
{
    SetIsBusy(false);
    m_refreshCommand->RaiseCanExecuteChanged();
    if (std::shared_ptr<QPromise<void>> queued = std::exchange(m_queuedRefresh, nullptr))
        StartRefresh().then(UiThread(), [queued] { queued->finish(); });
}

void MainViewModel::ApplyCatalog(const CatalogResult& result)
{
    SetHasCatalog(result.Catalog != nullptr);
    SetIsOffline(result.Error.has_value());

    if (!result.Catalog) {
        ReplaceRows({});
        SetUpdatesAvailable(0);
        SetStatusLine(result.Error.value_or(QStringLiteral("Could not load the catalog.")));
        return;
    }
    const Catalog& catalog = *result.Catalog;

    QList<QString> ids;
    ids.reserve(catalog.Products.size());
    for (const auto& [id, product] : catalog.Products)
        if (id != SelfProductId)
            ids.append(id);
    const QSet<QString> newIds = NewProductTracker::FindNew(ids, m_settings.KnownProducts);

    QList<QString> names;
    for (const auto& [id, product] : catalog.Products)
        if (!Blank::IsBlank(product.Name))
            names.append(product.Name);
    // A kept row formats its description with the names as they are now: unchanged names keep it.
    const bool namesChanged = names != *m_catalogNames;
    *m_catalogNames = std::move(names);

    // The rows of the last refresh, by product: one whose product is unchanged is kept as it is.
    m_reusableRows.clear();
    for (ProductRowViewModel* row : std::as_const(m_allRows))
        if (!namesChanged || !row->HasDescription())
            m_reusableRows.insert(row->ProductId(), row);

    QList<ProductRowViewModel*> rows;
    int updates = 0;
    try {
        BuildRows(catalog, newIds, rows, updates);
    } catch (...) {
        m_reusableRows.clear();
        for (ProductRowViewModel* row : std::as_const(rows))
            if (!m_allRows.contains(row))
                delete row; // never shown
        throw;
    }
    m_reusableRows.clear();

    // New products first; then by name, ordinal (UTF-16 code units, case-sensitive).
    std::stable_sort(rows.begin(), rows.end(), [](const ProductRowViewModel* a, const ProductRowViewModel* b) {
        if (a->IsNewProduct() != b->IsNewProduct())
            return a->IsNewProduct();
        return a->Status().Name < b->Status().Name;
    });
    ReplaceRows(std::move(rows));
    FollowChangelogProduct();

    SetUpdatesAvailable(updates);
    SetNewProductsAvailable(int(newIds.size()));

    // The products of this refresh count as seen from the next one on; written at once (the
    // refresh is rare, and a later start must not see them as new again), only when they changed.
    QList<QString> known = NewProductTracker::Union(ids, m_settings.KnownProducts);
    if (known != m_settings.KnownProducts) {
        m_settings.KnownProducts = std::move(known);
        m_settingsChanged = true;
    }
    FlushSettings();

    if (qEnvironmentVariableIsSet("QUENMARK_SHOW_MODAL")) {
        const auto first = std::find_if(m_allRows.cbegin(), m_allRows.cend(),
                                        [](const ProductRowViewModel* row) { return row->HasChanges(); });
        if (first != m_allRows.cend())
            ShowChangelog(*first);
    }

    SetStatusLine(StatusLineFor(result, int(newIds.size()), updates));
}

void MainViewModel::BuildRows(const Catalog& catalog, const QSet<QString>& newIds, QList<ProductRowViewModel*>& rows,
                              int& updates)
{
    const InstallDetector detector; // one look at the registry for the whole refresh
    const StatusCalculator calculator(m_services.SiteBase);

    for (const auto& [id, product] : catalog.Products) {
        if (id == SelfProductId) {
            if (std::optional<ProductStatus> status = calculator.ComputeSelf(id, product, m_appVersion)) {
                rows.append(MakeRow(*status, false, {}));
                ++updates;
            }
            continue;
        }

        const bool isPlugin = product.Install && product.Install->Mac && product.Install->Mac->Kind == u"vst3";
        const DetectedInstall detected = detector.Detect(product);
        // A skipped update reads "update skipped" and is not counted below.
        ProductStatus status = StatusCalculator::WithSkippedVersion(calculator.Compute(id, product, detected),
                                                                    SkippedVersions::Find(m_settings.SkippedVersions, id));
        StatusCalculator::AddEarlierReleases(status, id, product);
        ProductRowViewModel::TargetProvider pluginTarget;
        ProductRowViewModel::TargetProvider addOnTarget;
        if (isPlugin) {
            pluginTarget = [this] { return PluginTarget(); };
            addOnTarget = [this] { return AddOnTarget(); };
        }
        rows.append(MakeRow(status, newIds.contains(id), pluginTarget));
        if (status.Status == RowStatus::UpdateAvailable)
            ++updates;

        if (!product.AddOns)
            continue;
        for (const AddOnDef& addOn : *product.AddOns) {
            const AddOnInstall found = detector.DetectAddOn(addOn);
            const ProductStatus addOnStatus =
                calculator.ComputeAddOn(id, product, addOn, detected, found.Version, found.UninstallCommand);
            rows.append(MakeRow(addOnStatus, false, addOnTarget));
            if (addOnStatus.Status == RowStatus::UpdateAvailable)
                ++updates;
        }
    }
}

ProductRowViewModel* MainViewModel::MakeRow(const ProductStatus& status, bool isNew,
                                            ProductRowViewModel::TargetProvider targetProvider)
{
    // Everything a row shows comes from these; its action state is the product's anyway.
    if (ProductRowViewModel* kept = m_reusableRows.take(status.ProductId))
        if (kept->Status() == status && kept->IsNewProduct() == isNew
            && kept->HasTargetProvider() == bool(targetProvider))
            return kept;
    RowContext context = m_rowContext;
    context.IsNewProduct = isNew;
    context.Target = std::move(targetProvider);
    context.Operation = OperationFor(status.ProductId);
    return new ProductRowViewModel(status, std::move(context), this);
}

ProductOperation* MainViewModel::OperationFor(const QString& rowId)
{
    ProductOperation*& operation = m_operations[rowId];
    if (!operation)
        operation = new ProductOperation(this);
    return operation;
}

void MainViewModel::ReplaceRows(QList<ProductRowViewModel*> rows)
{
    QList<ProductRowViewModel*> previous = std::exchange(m_allRows, std::move(rows));
    ApplyFilter();
    m_updateAll->RowsReplaced();
    for (ProductRowViewModel* row : std::as_const(previous))
        ReleaseRow(row); // kept rows are in the new list and stay
}

void MainViewModel::ReleaseRow(ProductRowViewModel* row)
{
    if (row == m_changelogProduct || m_allRows.contains(row))
        return;
    // A dropped row whose action still runs lives on until it has ended, so that a successful
    // install still refreshes the list (and the program's own update still closes the program).
    if (row->HasRunningAction()) {
        connect(row, &ProductRowViewModel::actionsFinished, this, [this, row] { ReleaseRow(row); },
                Qt::SingleShotConnection);
        return;
    }
    // Later, not now: the row may be the one whose action is asking for this refresh.
    m_rows->Retire(row);
    row->deleteLater();
}

QString MainViewModel::StatusLineFor(const CatalogResult& result, int newCount, int updates)
{
    QString checked = QStringLiteral("\u2014");
    if (result.RefreshedUtc && result.RefreshedUtc->isValid()) {
        const QDateTime local = result.RefreshedUtc->toLocalTime();
        checked = QString::asprintf("%02d:%02d", local.time().hour(), local.time().minute());
    }

    if (result.FromCache)
        return result.Error.value_or(QString()) + QStringLiteral(" \u2014 showing the last check (") + checked
            + QStringLiteral(").");

    QString line;
    if (newCount == 1)
        line = QStringLiteral("1 new \u00B7 ");
    else if (newCount > 1)
        line = QString::number(newCount) + QStringLiteral(" new \u00B7 ");

    if (updates == 0)
        line += QStringLiteral("Everything installed is up to date");
    else if (updates == 1)
        line += QStringLiteral("1 update available");
    else
        line += QString::number(updates) + QStringLiteral(" updates available");
    return line + QStringLiteral(" \u00B7 checked ") + checked;
}

} // namespace Quenmark
