#pragma once

#include "Services/Installing/PictureChoice.h"

#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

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
};

} // namespace Quenmark
