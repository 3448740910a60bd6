#include "ViewModels/ViewEnums.h"

#include "Services/Common/Ascii.h"

#include <QMetaEnum>

namespace Quenmark {

namespace {

template <typename Enum>
QString NameOf(Enum value)
{
    return QString::fromLatin1(QMetaEnum::fromType<Enum>().valueToKey(int(value)));
}

// Names are matched ignoring ASCII letter case only; a number must be plain decimal digits (an
// optional sign as well, as the settings file may have been written by hand) naming a member.
template <typename Enum>
std::optional<Enum> Parse(const QString& text)
{
    const QMetaEnum meta = QMetaEnum::fromType<Enum>();
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    for (int i = 0; i < meta.keyCount(); ++i)
        if (Ascii::EqualsIgnoreCase(QStringView(trimmed), QString::fromLatin1(meta.key(i))))
            return Enum(meta.value(i));

    qsizetype start = trimmed.front() == QLatin1Char('+') || trimmed.front() == QLatin1Char('-') ? 1 : 0;
    if (start == trimmed.size())
        return std::nullopt;
    for (qsizetype i = start; i < trimmed.size(); ++i)
        if (trimmed[i] < QLatin1Char('0') || trimmed[i] > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const int number = trimmed.toInt(&ok, 10);
    if (!ok || meta.valueToKey(number) == nullptr)
        return std::nullopt;
    return Enum(number);
}

} // namespace

QString MemberName(ProductFilter filter) { return NameOf(filter); }
QString MemberName(ViewMode mode) { return NameOf(mode); }
QString MemberName(SortColumn column) { return NameOf(column); }

std::optional<ProductFilter> ParseProductFilter(const QString& text) { return Parse<ProductFilter>(text); }
std::optional<ViewMode> ParseViewMode(const QString& text) { return Parse<ViewMode>(text); }
std::optional<SortColumn> ParseSortColumn(const QString& text) { return Parse<SortColumn>(text); }

} // namespace Quenmark
