#pragma once

#include "Services/Installing/ProductInstaller.h"
#include "Services/Pictures/PictureChoice.h"
#include "Services/Pictures/ProductArtService.h"
#include "Services/Status/DetectedInstall.h"

#include <QFuture>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace Quenmark {

class ProductOperation;
class ProductRowViewModel;

// Everything a row needs besides its status. The main view model keeps one for all its rows (the
// services, the picture decoder, the catalog's product names, and its own calls) and fills in the
// row's own part for each row it builds.
// Every member has a default, so a test names only what it uses.
struct RowContext {
    using ChangelogCallback = std::function<void(ProductRowViewModel*)>;
    // The main view model's refresh; the future finishes when the refresh has ended.
    using RefreshCallback = std::function<QFuture<void>()>;
    using TargetProvider = std::function<std::optional<MacInstallDestination>()>;

    ProductInstaller Installer;
    // Finds a product's cached picture and fetches a missing one: the one route to the picture
    // cache's data folder.
    ProductArtService PictureService;
    // Decodes the pictures; none: the row shows no picture and fetches none.
    std::shared_ptr<const PictureLoader<QImage>> PictureDecoder = {};
    // The catalog's product names: one list for the whole program, replaced by each refresh that
    // has a catalog.
    std::shared_ptr<const QList<QString>> CatalogNames = {};
    // Ends the program with an exit code: the application's event loop when there is one, else the
    // process. Tests record the request instead.
    std::function<void(int exitCode)> Quit = {};
    ChangelogCallback ShowChangelog = {};
    RefreshCallback Refresh = {};
    // Remembers (a version) or forgets (none) the user's skip of the product's update and rebuilds
    // the rows; the future finishes when they are. None: the row offers no skip.
    std::function<QFuture<void>(const QString& productId, const std::optional<QString>& version)> SetSkippedVersion = {};

    // The row's own.
    bool IsNewProduct = false;
    // Where a plug-in (or one of its add-ons) installs on a Mac; none for other products.
    TargetProvider Target = {};
    // The action state of the row's product, kept by the main view model across refreshes; none:
    // the row keeps one of its own.
    ProductOperation* Operation = nullptr;
};

} // namespace Quenmark
