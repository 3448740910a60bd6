#include "ViewModels/ImagePictureLoader.h"

#include "Services/Common/SafeFileName.h"
#include "Services/Common/TextFiles.h"
#include "Services/Installing/ProductArtService.h"

#include <QFile>
#include <QFileInfo>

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
        // Resources are the program's own and never change: decoded once, absence included.
        std::lock_guard lock(m_mutex);
        if (const auto found = m_decoded.constFind(path); found != m_decoded.cend())
            return found->Picture;
        QFile file(path);
        std::optional<QImage> picture = file.open(QIODevice::ReadOnly) ? Decode(file.readAll()) : std::nullopt;
        m_decoded.insert(path, Decoded{0, {}, picture});
        return picture;
    }
    return LoadFile(path);
}

std::optional<QImage> ImagePictureLoader::LoadFile(const QString& path) const
{
    const QFileInfo info(path);
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_decoded.constFind(path);
        if (found != m_decoded.cend() && info.isFile() && found->Size == info.size()
            && found->Modified == info.lastModified())
            return found->Picture;
    }
    // Read whole (opened without blocking, regular files only, capped like a download) and closed
    // before decoding; a FIFO or a huge file in the cache is no picture rather than a hang.
    const std::optional<TextFiles::FileContent> content = TextFiles::ReadBytes(path, ProductArtService::MaxPictureBytes);
    if (!content)
        return std::nullopt;
    std::optional<QImage> picture = Decode(content->Bytes);
    // Kept under the size and time of the file that was read, not of the one looked at before.
    std::lock_guard lock(m_mutex);
    m_decoded.insert(path, Decoded{content->Bytes.size(), content->LastWriteUtc, picture});
    return picture;
}

} // namespace Quenmark
