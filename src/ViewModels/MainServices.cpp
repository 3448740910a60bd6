/*
 * Builds the program's services for one site and data folder, and ends the process either through
 * Qt's event loop or directly.
 */
#include "ViewModels/MainServices.h"


#include <QCoreApplication>

#include <cstdlib>

namespace Quenmark {

MainServices MainServices::ForSite(QString siteBase, QString dataFolder, QString packagedPictures)
{
    // Every service gets the same site base and data folder; the installer works in a Downloads
    // subfolder of it.
    return MainServices{siteBase,
                        CatalogClient(siteBase, std::chrono::seconds(15), dataFolder),
                        ProductInstaller(siteBase, dataFolder + QStringLiteral("/Downloads")),
                        ProductArtService(siteBase, ProductArtService::DefaultTimeout, dataFolder),
                        SettingsStore(dataFolder),
                        std::make_shared<const ImagePictureLoader>(std::move(packagedPictures)),
                        &MainServices::QuitApplication};
}

void MainServices::QuitApplication(int exitCode)
{
    // QCoreApplication::exit only ends a running event loop; with no application object, std::exit
    // ends the process at once, without unwinding the stack.
    if (QCoreApplication::instance())
        QCoreApplication::exit(exitCode);
    else
        std::exit(exitCode);
}

} // namespace Quenmark
