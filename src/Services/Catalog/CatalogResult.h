#pragma once

#include "Services/Catalog/Catalog.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace Quenmark {

// The outcome of one catalog fetch. A catalog together with an Error means the site failed and
// the cached copy is shown (offline).
struct CatalogResult {
    std::shared_ptr<const Quenmark::Catalog> Catalog; // absent (null) when there is none to show
    bool FromCache = false;
    std::optional<QDateTime> RefreshedUtc;             // UTC; absent when there is no catalog
    std::optional<QString> Error;

    // The catalog compares by identity, the rest by value.
    bool operator==(const CatalogResult&) const = default;
};

} // namespace Quenmark
