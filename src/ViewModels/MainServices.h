#pragma once

#include "BuildConfig.h"
#include "Services/Catalog/CatalogClient.h"
#include "Services/Settings/SettingsStore.h"
#include "Services/Common/DataFolders.h"
#include "Services/Pictures/ProductArtService.h"
#include "Services/Installing/ProductInstaller.h"
#include "ViewModels/ImagePictureLoader.h"

#include <QString>

#include <functional>
#include <memory>

namespace Quenmark {

// The services a main view model owns, with the site they use. ForSite creates them as the
// program runs them, each with the one data folder; tests point them at a loopback site and a
// temporary folder. The services are handles: the rows get copies, which share the one HTTP client
// of each.
struct MainServices {
    QString SiteBase;
    CatalogClient Catalog;
    ProductInstaller Installer;
    ProductArtService Pictures;
    SettingsStore Settings;
    // Decodes the rows' pictures; none: rows show no picture and fetch none (benchmarks).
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
