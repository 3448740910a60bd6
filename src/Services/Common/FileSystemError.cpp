#include "Services/Common/FileSystemError.h"

#include <QDir>

#include <filesystem>
#include <system_error>

namespace Quenmark {

void FileSystemError::CreateFolder(const QString& folder, QStringView what)
{
    if (QDir().mkpath(folder))
        return;
    // QDir says only that it failed; the standard library tells why (the system's own text).
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(folder.toStdU16String()), error);
    if (!error && QDir(folder).exists())
        return; // created in between
    const QString reason = error ? QString::fromLocal8Bit(error.message()) : QStringLiteral("not a folder");
    throw FileSystemError(QStringLiteral("Could not create the ") + what.toString() + QLatin1Char(' ')
                          + QDir::toNativeSeparators(folder) + QStringLiteral(": ") + reason);
}

} // namespace Quenmark
