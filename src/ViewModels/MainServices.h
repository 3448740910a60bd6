#pragma once

#include "BuildConfig.h"
#include "Services/Common/DataFolders.h"
#include "ViewModels/ImagePictureLoader.h"

#include <QString>

#include <functional>
#include <memory>

namespace Quenmark {

class CatalogClient;
class ProductArtService;
class ProductInstaller;
class SettingsStore;

// The services a main view model owns, with the site and data folder they use. ForSite creates
// them as the program runs them; tests point them at a loopback site and a temporary folder.
struct MainServices {
    QString SiteBase;
    QString DataFolder;
    std::shared_ptr<const CatalogClient> Catalog;
    std::shared_ptr<const ProductInstaller> Installer;
    std::shared_ptr<const ProductArtService> Pictures;
    std::shared_ptr<const SettingsStore> Settings;
    std::shared_ptr<const PictureLoader<QImage>> PictureDecoder;
    // Ends the program after its own update has started (see RowContext::Quit).
    std::function<void(int exitCode)> Quit;

    static MainServices ForSite(QString siteBase = QString::fromUtf8(Build::SiteBase),
                                QString dataFolder = DataFolders::Default(),
                                QString packagedPictures = ImagePictureLoader::DefaultPackagedFolder());

    // Through the application's event loop with the exit code when there is an application object;
    // otherwise the process ends at once with it.
    static void QuitApplication(int exitCode);
};

} // namespace Quenmark
