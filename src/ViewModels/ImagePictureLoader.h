#pragma once

#include "Services/Installing/PictureChoice.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QString>

#include <mutex>

namespace Quenmark {

// Decodes product pictures into QImages: packaged ones from a resource folder (by default the
// program's ":/Assets/products/"; tests give a folder of their own), cached ones from files.
//
// Every refresh rebuilds all rows, and each row decodes its picture while it is built, so the
// decoded pictures are kept: a file is decoded again only when its size or modification time
// has changed, a packaged picture never (the fallback picture, shared by every row whose picture
// is still being fetched, is decoded once). QImage shares its pixels, so a kept picture costs
// nothing extra while a row shows it. Safe to call from several threads.
class ImagePictureLoader : public PictureLoader<QImage> {
public:
    // `packagedFolder` ends with "/"; "<packagedFolder><id>.png" is the packaged picture of an id.
    explicit ImagePictureLoader(QString packagedFolder = DefaultPackagedFolder());

    std::optional<QImage> LoadEmbedded(const QString& id) const override;
    std::optional<QImage> LoadFile(const QString& path) const override;

    static QString DefaultPackagedFolder() { return QStringLiteral(":/Assets/products/"); }

private:
    struct Decoded {
        qint64 Size = -1;
        QDateTime Modified;
        std::optional<QImage> Picture;
    };

    QString m_packagedFolder;
    mutable std::mutex m_mutex;
    mutable QHash<QString, Decoded> m_decoded; // by path
};

} // namespace Quenmark
