#pragma once

#include "Services/Pictures/PictureChoice.h"
#include "ViewModels/PictureSizes.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>

#include <mutex>

namespace Quenmark {

// Decodes product pictures into QImages: packaged ones from a resource folder (by default the
// program's ":/Assets/products/"; tests give a folder of their own), cached ones from files.
//
// A picture is kept at the largest size the window draws it, not at the size of its file: fitted
// into the card's picture area or filling the table's square thumbnail (PictureSizes), whichever
// needs more pixels, times the screens' device pixel ratio. A 512 × 288 file is thus kept at 254 × 143 on a
// plain screen, a quarter of its full decode and drawn one to one; a smaller picture is kept as is.
// No side is kept longer than MaxKeptSide (times the ratio): a strip filled into the thumbnail
// would otherwise be kept at its full length, of which the square shows a small middle piece.
//
// The kept size is worked out from the file's header and handed to the decoder, which decodes PNG
// and JPEG straight into it: a small file can hold a huge picture (a 90 KB PNG of 700,000 × 44
// pixels is 123 MB decoded). Formats that cannot (GIF, BMP, ICO), and palette pictures, which are
// scaled in full colour, are decoded whole first; so a picture whose header states more than
// MaxPictureSide on a side or MaxPicturePixels in all is no picture, as one that does not decode.
// Only the first frame of an animation is read.
//
// Rows decode their pictures when a card is about to show them, and let them go when no card has
// shown them for a while; so the most recent pictures are kept, RecentPictures of them by the
// digest of their bytes, and a file is read again only when its size or modification time has
// changed or its picture is no longer kept. Packaged pictures are the program's own and few: each
// is decoded once and kept (the fallback picture, shared by every row whose picture is still being
// fetched, among them). Files with the same bytes (one picture cached under several ids, or a
// packaged picture the site also serves) share one decoded image. QImage shares its pixels, so a
// kept picture costs nothing extra while a row shows it. Safe to call from several threads.
class ImagePictureLoader : public PictureLoader<QImage> {
public:
    // The longest side kept, in device-independent pixels: four card widths.
    static constexpr int MaxKeptSide = 4 * PictureSizes::CardPicture.width();

    // Pictures larger than this are refused before anything is decoded. 2^24 pixels is twice a 4K
    // screen; 65,535 is the longest side GIF and JPEG can state at all.
    static constexpr int MaxPictureSide = 65535;
    static constexpr qint64 MaxPicturePixels = qint64(1) << 24;
    // Qt's own cap on one decoded image, in MiB, set for the whole process when a loader is made:
    // the largest accepted picture at 4 bytes a pixel, which formats that cannot decode at a
    // smaller size (GIF, BMP, ICO) need in full.
    static constexpr int DecodeLimitMiB = int(MaxPicturePixels * 4 / (1024 * 1024));
    // Decoded pictures kept besides the packaged ones: a window's cards and then some.
    static constexpr int RecentPictures = 32;

    // `packagedFolder` ends with "/"; "<packagedFolder><id>.png" is the packaged picture of an id.
    // `pixelRatio` 0: the largest device pixel ratio of the screens when the loader is made (1
    // without a GUI application).
    explicit ImagePictureLoader(QString packagedFolder = DefaultPackagedFolder(), qreal pixelRatio = 0);

    std::optional<QImage> LoadEmbedded(const QString& id) const override;
    std::optional<QImage> LoadFile(const QString& path) const override;

    static QString DefaultPackagedFolder() { return QStringLiteral(":/Assets/products/"); }

    // The size a picture of `size` is kept at: as large as the card and the thumbnail need at
    // `pixelRatio`, never larger than the picture itself nor than MaxKeptSide times the ratio, the
    // aspect ratio kept.
    static QSize ShownSize(QSize size, qreal pixelRatio);

private:
    struct Decoded {
        qint64 Size = -1;
        QDateTime Modified;
        QByteArray Digest;                  // empty: the file is no picture
        std::optional<QImage> Packaged;     // a packaged picture, kept for good
    };
    struct Recent {
        QImage Picture;
        quint64 LastUse = 0;
    };

    // The picture of these bytes, decoded or kept; `digest` receives their digest.
    std::optional<QImage> Decode(const QByteArray& bytes, QByteArray* digest = nullptr) const;
    // Under m_mutex.
    std::optional<QImage> Kept(const QByteArray& digest) const;
    QImage Keep(const QByteArray& digest, const QImage& picture) const;

    QString m_packagedFolder;
    qreal m_pixelRatio = 1;
    mutable std::mutex m_mutex;
    mutable QHash<QString, Decoded> m_decoded;    // by path
    mutable QHash<QByteArray, Recent> m_byContent; // by the BLAKE2b digest of the file's bytes
    mutable quint64 m_uses = 0;
};

} // namespace Quenmark
