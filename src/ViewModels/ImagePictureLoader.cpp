#include "ViewModels/ImagePictureLoader.h"

#include "Services/Common/SafeFileName.h"
#include "Services/Common/TextFiles.h"
#include "Services/Installing/ProductArtService.h"

#include <QFile>

namespace Quenmark {

namespace {

std::optional<QImage> Decode(const QByteArray& bytes)
{
    QImage image;
    if (bytes.isEmpty() || !image.loadFromData(bytes) || image.isNull())
        return std::nullopt;
    return image;
}

} // namespace

ImagePictureLoader::ImagePictureLoader(QString packagedFolder) : m_packagedFolder(std::move(packagedFolder)) {}

std::optional<QImage> ImagePictureLoader::LoadEmbedded(const QString& id) const
{
    // Ids come from the catalog: only a plain name may select a packaged file.
    if (!SafeFileName::IsPlain(id))
        return std::nullopt;
    const QString path = m_packagedFolder + id + QStringLiteral(".png");
    if (path.startsWith(QLatin1Char(':'))) {
        // Resources are the program's own, in memory: no special files to guard against.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return Decode(file.readAll());
    }
    return LoadFile(path);
}

std::optional<QImage> ImagePictureLoader::LoadFile(const QString& path) const
{
    // Read whole (opened without blocking, regular files only, capped like a download) and closed
    // before decoding; a FIFO or a huge file in the cache is no picture rather than a hang.
    const std::optional<TextFiles::FileContent> content = TextFiles::ReadBytes(path, ProductArtService::MaxPictureBytes);
    if (!content)
        return std::nullopt;
    return Decode(content->Bytes);
}

} // namespace Quenmark
