#pragma once

#include "Services/Common/OrderedMap.h"

#include <QString>

#include <optional>

namespace Quenmark {

// The updates the user holds back: product id -> the version skipped, kept in "settings.json".
// Pure operations on the map; StatusCalculator::WithSkippedVersion reads it.
//
// Bounded, like the known products: the map never takes more than MaxWrittenBytes of the
// settings file. Ids and versions come from the catalog, so a skip of a product with an immense
// id could otherwise push the file past what its reader takes, and every choice would be lost.
class SkippedVersions {
public:
    // The skips' share of "settings.json", in written bytes. With the known products' share it
    // stays well below the reader's cap.
    static constexpr qint64 MaxWrittenBytes = qint64(8) * 1024 * 1024;

    // `skipped` with `version` of `productId` skipped (a skip of the same product is replaced and
    // keeps its place). When the map would outgrow `maxWrittenBytes`, the oldest other skips are
    // dropped first; a skip that alone does not fit is not taken (the map comes back unchanged).
    static OrderedMap<QString> Skip(const OrderedMap<QString>& skipped, const QString& productId,
                                    const QString& version, qint64 maxWrittenBytes = MaxWrittenBytes);
    // `skipped` without the product's skip.
    static OrderedMap<QString> Unskip(const OrderedMap<QString>& skipped, const QString& productId);
    // The product's skipped version, if any.
    static std::optional<QString> Find(const OrderedMap<QString>& skipped, const QString& productId);

    // The bytes one entry takes in the settings file: escaped and quoted name and value, the colon
    // and a comma.
    static qint64 WrittenSize(const QString& productId, const QString& version);
};

} // namespace Quenmark
