#pragma once

#include <QString>

namespace Quenmark {

// Where the program keeps its own files: the per-user local application-data folder, then
// "Quenmark/Installer". Services take the folder as a constructor argument whose default is
// Default(), so tests can point them at a temporary folder.
class DataFolders {
public:
    // Computed once per process: a process does not move its data folder while it runs.
    static const QString& Default();

    // The cached copy of the last good catalog in the given data folder.
    static QString CatalogCacheFile(const QString& dataFolder);

    // The user's settings file in the given data folder.
    static QString SettingsFile(const QString& dataFolder);

    // The cache of downloaded product pictures in the given data folder.
    static QString ScreenshotsFolder(const QString& dataFolder);
};

} // namespace Quenmark
