#include "Services/Status/ProductStatus.h"

namespace Quenmark {

QString ProductKindName(ProductKind kind)
{
    switch (kind) {
    case ProductKind::Plugin:
        return QStringLiteral("Plugin");
    case ProductKind::Standalone:
        return QStringLiteral("Standalone");
    case ProductKind::AddOn:
        return QStringLiteral("AddOn");
    }
    // Only reachable through a cast from an out-of-range integer.
    return QString::number(static_cast<std::int32_t>(kind));
}

} // namespace Quenmark
