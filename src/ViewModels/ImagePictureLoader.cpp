#include "ViewModels/ImagePictureLoader.h"

#include "Services/Common/SafeFileName.h"
#include "Services/Common/TextFiles.h"
#include "Services/Pictures/ProductArtService.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>
#include <QThread>

#include <algorithm>

namespace Quenmark {

namespace {

// The finest screen the window may be shown on. Asked once, on the thread that owns the screens.
qreal LargestPixelRatio()
{
    qreal ratio = 1;
    if (qGuiApp && QThread::currentThread() == qGuiApp->thread())
        for (const QScreen* screen : QGuiApplication::screens())
            ratio = std::max(ratio, screen->devicePixelRatio());
    return ratio;
}

bool IsPalette(QImage::Format format)
{
    return format == QImage::Format_Indexed8 || format == QImage::Format_Mono || format == QImage::Format_MonoLSB;
}

// A size a picture may have: stated, not empty, and within the bounds.
bool IsAcceptable(QSize size)
{
    return size.isValid() && !size.isEmpty() && size.width() <= ImagePictureLoader::MaxPictureSide
        && size.height() <= ImagePictureLoader::MaxPictureSide
        && qint64(size.width()) * size.height() <= ImagePictureLoader::MaxPicturePixels;
}

} // namespace

ImagePictureLoader::ImagePictureLoader(QString packagedFolder, qreal pixelRatio)
    : m_packagedFolder(std::move(packagedFolder)), m_pixelRatio(pixelRatio > 0 ? pixelRatio : LargestPixelRatio())
{
    // Process-wide in Qt, so set once; the window's own images are far smaller.
    [[maybe_unused]] static const bool limited = [] {
        QImageReader::setAllocationLimit(DecodeLimitMiB);
        return true;
    }();
}

QSize ImagePictureLoader::ShownSize(QSize size, qreal pixelRatio)
{
    if (size.isEmpty())
        return size;
    const qreal width = size.width();
    const qreal height = size.height();
    constexpr QSize card = PictureSizes::CardPicture;
    constexpr int thumbnail = PictureSizes::Thumbnail;
    const qreal fitted = std::min(card.width() / width, card.height() / height);
    const qreal filled = std::max(thumbnail / width, thumbnail / height);
    const qreal longest = std::max(width, height);
    const qreal scale = std::min(std::max(fitted, filled), MaxKeptSide / longest) * pixelRatio;
    if (scale >= 1)
        return size;
    return QSize(std::max(1, qRound(width * scale)), std::max(1, qRound(height * scale)));
}

std::optional<QImage> ImagePictureLoader::Kept(const QByteArray& digest) const
{
    const auto found = m_byContent.find(digest);
    if (found == m_byContent.end())
        return std::nullopt;
    found->LastUse = ++m_uses;
    return found->Picture;
}

QImage ImagePictureLoader::Keep(const QByteArray& digest, const QImage& picture) const
{
    // Another thread may have decoded the same bytes meanwhile: keep one copy.
    if (std::optional<QImage> kept = Kept(digest))
        return *kept;
    if (m_byContent.size() >= RecentPictures) {
        auto oldest = m_byContent.begin();
        for (auto it = m_byContent.begin(); it != m_byContent.end(); ++it)
            if (it->LastUse < oldest->LastUse)
                oldest = it;
        m_byContent.erase(oldest);
    }
    m_byContent.insert(digest, Recent{picture, ++m_uses});
    return picture;
}

std::optional<QImage> ImagePictureLoader::Decode(const QByteArray& bytes, QByteArray* digestOut) const
{
    if (bytes.isEmpty())
        return std::nullopt;
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Blake2b_256);
    if (digestOut)
        *digestOut = digest;
    {
        std::lock_guard lock(m_mutex);
        if (std::optional<QImage> kept = Kept(digest))
            return kept;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer);
    // The header alone says how large the picture is; an absurd or unstated size is no picture.
    const QSize size = reader.size();
    if (!IsAcceptable(size))
        return std::nullopt;
    const QSize shown = ShownSize(size, m_pixelRatio);
    // Qt scales a palette picture within its palette, dithering every blend into a grain of
    // palette colours; so a palette picture is read whole (a byte a pixel at most) and scaled
    // below in full colour. Anything else is decoded at the kept size.
    if (shown != size && !IsPalette(reader.imageFormat()))
        reader.setScaledSize(shown);
    QImage image;
    // One read: the first frame of an animation, never the rest.
    if (!reader.read(&image) || image.isNull())
        return std::nullopt;
    if (image.size() != shown) {
        // Read whole, or the decoder found another size than its header stated.
        const QSize target = image.size() == size ? shown : ShownSize(image.size(), m_pixelRatio);
        if (target != image.size()) {
            if (IsPalette(image.format()))
                image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
            image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
    }
    std::lock_guard lock(m_mutex);
    return Keep(digest, image);
}

std::optional<QImage> ImagePictureLoader::LoadEmbedded(const QString& id) const
{
    // Ids come from the catalog: only a plain name may select a packaged file.
    if (!SafeFileName::IsPlain(id))
        return std::nullopt;
    const QString path = m_packagedFolder + id + QStringLiteral(".png");
    if (path.startsWith(QLatin1Char(':'))) {
        // Resources are the program's own and never change: decoded once, absence included.
        {
            std::lock_guard lock(m_mutex);
            if (const auto found = m_decoded.constFind(path); found != m_decoded.cend())
                return found->Packaged;
        }
        QFile file(path);
        std::optional<QImage> picture = file.open(QIODevice::ReadOnly) ? Decode(file.readAll()) : std::nullopt;
        std::lock_guard lock(m_mutex);
        m_decoded.insert(path, Decoded{0, {}, {}, picture});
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
            && found->Modified == info.lastModified()) {
            if (found->Digest.isEmpty())
                return std::nullopt; // read before, and no picture
            if (std::optional<QImage> kept = Kept(found->Digest))
                return kept;
            // No longer kept: read and decoded again below.
        }
    }
    // Read whole (opened without blocking, regular files only, capped like a download) and closed
    // before decoding; a FIFO or a huge file in the cache is no picture rather than a hang.
    const std::optional<TextFiles::FileContent> content = TextFiles::ReadBytes(path, ProductArtService::MaxPictureBytes);
    if (!content)
        return std::nullopt;
    QByteArray digest;
    std::optional<QImage> picture = Decode(content->Bytes, &digest);
    // Kept under the size and time of the file that was read, not of the one looked at before.
    std::lock_guard lock(m_mutex);
    m_decoded.insert(path, Decoded{content->Bytes.size(), content->LastWriteUtc, picture ? digest : QByteArray(), {}});
    return picture;
}

} // namespace Quenmark
