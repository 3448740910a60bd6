/*
 * Builds the program's file paths by joining fixed names onto a data folder. Only Default asks the
 * system, and only once; the others join strings without touching the disk.
 */
#include "Services/Common/DataFolders.h"

#include <QStandardPaths>

namespace Quenmark {

const QString& DataFolders::Default()
{
    // %LOCALAPPDATA% on Windows, $XDG_DATA_HOME or ~/.local/share elsewhere.
    static const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                                  + QStringLiteral("/Quenmark/Installer");
    return folder;
}

QString DataFolders::CatalogCacheFile(const QString& dataFolder)
{
    return dataFolder + QStringLiteral("/catalog.json");
}

QString DataFolders::SettingsFile(const QString& dataFolder)
{
    return dataFolder + QStringLiteral("/settings.json");
}

QString DataFolders::ScreenshotsFolder(const QString& dataFolder)
{
    return dataFolder + QStringLiteral("/Screenshots");
}

} // namespace Quenmark
