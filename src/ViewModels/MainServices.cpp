#include "ViewModels/MainServices.h"

#include "Services/Catalog/CatalogClient.h"
#include "Services/Catalog/SettingsStore.h"
#include "Services/Installing/ProductArtService.h"
#include "Services/Installing/ProductInstaller.h"

#include <QCoreApplication>

#include <cstdlib>

namespace Quenmark {

MainServices MainServices::ForSite(QString siteBase, QString dataFolder, QString packagedPictures)
{
    MainServices services;
    services.SiteBase = siteBase;
    services.DataFolder = dataFolder;
    services.Catalog = std::make_shared<const CatalogClient>(siteBase, std::chrono::seconds(15), dataFolder);
    services.Installer = std::make_shared<const ProductInstaller>(siteBase, dataFolder + QStringLiteral("/Downloads"));
    services.Pictures = std::make_shared<const ProductArtService>(siteBase, ProductArtService::DefaultTimeout, dataFolder);
    services.Settings = std::make_shared<const SettingsStore>(dataFolder);
    services.PictureDecoder = std::make_shared<const ImagePictureLoader>(std::move(packagedPictures));
    services.Quit = &MainServices::QuitApplication;
    return services;
}

void MainServices::QuitApplication(int exitCode)
{
    if (QCoreApplication::instance())
        QCoreApplication::exit(exitCode);
    else
        std::exit(exitCode);
}

} // namespace Quenmark
