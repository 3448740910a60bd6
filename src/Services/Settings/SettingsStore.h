#pragma once

#include "Services/Settings/AppSettings.h"
#include "Services/Common/DataFolders.h"

#include <QString>

namespace Quenmark {

// Keeps the user's settings in "settings.json" in the data folder. Never reports a failure: a
// missing, unreadable or malformed file loads as the defaults, and a failed save is forgotten
// (the choices then last until the program exits).
//
// A save replaces the file atomically, so a crash or a full disk mid-save leaves the previous
// settings in place instead of a broken or empty file. A save whose file Load would refuse (over
// MaxSettingsBytes, or not reading back) writes nothing and keeps the previous file. Both operations do their file work on the
// calling thread before returning; they are not locked against each other.
class SettingsStore {
public:
    explicit SettingsStore(QString dataFolder = DataFolders::Default());

    AppSettings Load() const;
    void Save(const AppSettings& settings) const;

    // A larger file loads as the defaults, and is never written. The known ids are kept to half of
    // it (NewProductTracker::MaxKnownBytes).
    static constexpr qint64 MaxSettingsBytes = qint64(32) * 1024 * 1024;

private:
    QString m_folder;
    QString m_file;
};

} // namespace Quenmark
