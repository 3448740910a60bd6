// Finding and sorting the rows: which rows of the full list `Rows` shows (the filter, then the
// search by name), and in which order (the column the person chose, else the list's own).

#include "ViewModels/MainViewModel.h"

#include "Services/Common/TextFolding.h"
#include "Services/Status/VersionCompare.h"

#include <algorithm>

namespace Quenmark {

namespace {

bool PassesFilter(ProductFilter filter, ProductKind kind)
{
    switch (filter) {
    case ProductFilter::Plugins:
        return kind == ProductKind::Plugin;
    case ProductFilter::Standalone:
        return kind == ProductKind::Standalone;
    case ProductFilter::AddOns:
        return kind == ProductKind::AddOn;
    default:
        return true; // All, or a value that is no member
    }
}

// Whether row `a` goes before row `b` in the column's ascending order. Texts compare as the list's
// own order compares names: ordinally, by UTF-16 code unit, letter case counting. Versions compare
// as everywhere else (VersionCompare: 1.10 after 1.9; a missing version is 0.0.0.0).
bool Before(SortColumn column, const ProductRowViewModel& a, const ProductRowViewModel& b)
{
    switch (column) {
    case SortColumn::Name:
        return a.Status().Name < b.Status().Name;
    case SortColumn::Type:
        return a.KindLabel() < b.KindLabel();
    case SortColumn::Status:
        return a.Status().StatusText < b.Status().StatusText;
    case SortColumn::Available:
        return VersionCompare::Compare(a.Status().AvailableDisplay, b.Status().AvailableDisplay) < 0;
    default:
        return false;
    }
}

} // namespace

void MainViewModel::SetSearchText(const QString& text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    // What one types to find a product is not a choice to keep: nothing is saved.
    ApplyFilter();
    emit searchTextChanged();
}

void MainViewModel::SortBy(Quenmark::SortColumn column)
{
    const bool descending = column == m_sortColumn && column != SortColumn::None && !m_sortDescending;
    const bool columnChanges = column != m_sortColumn;
    const bool directionChanges = descending != m_sortDescending;
    if (!columnChanges && !directionChanges)
        return;
    m_sortColumn = column;
    m_sortDescending = descending;
    ApplyFilter();
    SaveSettings();
    if (columnChanges)
        emit sortColumnChanged();
    if (directionChanges)
        emit sortDescendingChanged();
}

QList<ProductRowViewModel*> MainViewModel::ShownRows() const
{
    // Blank means no search; around the words, white space is not part of the name sought.
    const QString needle = TextFolding::FoldForSearch(m_searchText.trimmed());
    QList<ProductRowViewModel*> shown;
    shown.reserve(m_allRows.size());
    for (ProductRowViewModel* row : m_allRows) {
        if (!PassesFilter(m_filter, row->Status().Kind))
            continue;
        if (!needle.isEmpty() && !TextFolding::Holds(TextFolding::FoldForSearch(row->Status().Name), needle))
            continue;
        shown.append(row);
    }
    SortRows(shown, m_sortColumn, m_sortDescending);
    return shown;
}

void MainViewModel::SortRows(QList<ProductRowViewModel*>& rows, Quenmark::SortColumn column, bool descending)
{
    if (column == SortColumn::None)
        return;
    // Descending swaps the arguments rather than reversing the result, so that ties keep the
    // list's order in both directions.
    std::stable_sort(rows.begin(), rows.end(), [&](const ProductRowViewModel* a, const ProductRowViewModel* b) {
        return descending ? Before(column, *b, *a) : Before(column, *a, *b);
    });
}

} // namespace Quenmark
