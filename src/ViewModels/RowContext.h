#pragma once

#include "Services/Pictures/PictureChoice.h"

#include <QFuture>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace Quenmark {

class ProductOperation;

// What every row of one main view model shares besides the two services: the picture decoder and
// the picture cache's data folder, the catalog's product names (one list for the whole program,
// replaced by each refresh that has a catalog), and how the program ends after its own update.
struct RowContext {
    std::shared_ptr<const PictureLoader<QImage>> Pictures;
    QString DataFolder;
    std::shared_ptr<const QList<QString>> CatalogNames;
    // Ends the program with an exit code: the application's event loop when there is one, else the
    // process. Tests record the request instead.
    std::function<void(int exitCode)> Quit;
    // The action state of the row's product, kept by the main view model across refreshes; none:
    // the row keeps one of its own.
    ProductOperation* Operation = nullptr;
    // Remembers (a version) or forgets (none) the user's skip of the product's update and rebuilds
    // the rows; the future finishes when they are. None: the row offers no skip.
    std::function<QFuture<void>(const QString& productId, const std::optional<QString>& version)> SetSkippedVersion = {};
};

} // namespace Quenmark
