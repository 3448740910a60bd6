#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>

namespace Quenmark {

// The window's choices that the settings file keeps by member name.
namespace ViewEnums {
Q_NAMESPACE
QML_NAMED_ELEMENT(ViewEnums)

// Which rows the list shows.
enum class ProductFilter : std::int32_t { All = 0, Plugins = 1, Standalone = 2, AddOns = 3 };
Q_ENUM_NS(ProductFilter)

// How the window shows the rows.
enum class ViewMode : std::int32_t { Cards = 0, Table = 1 };
Q_ENUM_NS(ViewMode)

// The table column the rows are sorted by; `None` keeps the list's own order (new products
// first, then by name).
enum class SortColumn : std::int32_t { None = 0, Name = 1, Type = 2, Status = 3, Available = 4 };
Q_ENUM_NS(SortColumn)

} // namespace ViewEnums

using ViewEnums::ProductFilter;
using ViewEnums::ViewMode;
using ViewEnums::SortColumn;

// The member's name as the settings file stores it ("All", "AddOns", "Cards", ...).
QString MemberName(ProductFilter filter);
QString MemberName(ViewMode mode);
QString MemberName(SortColumn column);

// A member from the settings file's text: its name in any ASCII letter case, or its number in
// decimal digits; nothing for anything else (a missing text, another name, a number outside the
// members), which the caller turns into the first member.
std::optional<ProductFilter> ParseProductFilter(const QString& text);
std::optional<ViewMode> ParseViewMode(const QString& text);
std::optional<SortColumn> ParseSortColumn(const QString& text);

} // namespace Quenmark
