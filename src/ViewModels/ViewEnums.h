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

} // namespace ViewEnums

using ViewEnums::ProductFilter;
using ViewEnums::ViewMode;

// The member's name as the settings file stores it ("All", "AddOns", "Cards", ...).
QString MemberName(ProductFilter filter);
QString MemberName(ViewMode mode);

// A member from the settings file's text: its name in any ASCII letter case, or its number in
// decimal digits; nothing for anything else (a missing text, another name, a number outside the
// members), which the caller turns into the first member.
std::optional<ProductFilter> ParseProductFilter(const QString& text);
std::optional<ViewMode> ParseViewMode(const QString& text);

} // namespace Quenmark
