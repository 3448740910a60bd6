#pragma once

#include "Services/Installing/PictureChoice.h"

#include <QImage>
#include <QString>

namespace Quenmark {

// Decodes product pictures into QImages: packaged ones from a resource folder (by default the
// program's ":/Assets/products/"; tests give a folder of their own), cached ones from files.
class ImagePictureLoader : public PictureLoader<QImage> {
public:
    // `packagedFolder` ends with "/"; "<packagedFolder><id>.png" is the packaged picture of an id.
    explicit ImagePictureLoader(QString packagedFolder = DefaultPackagedFolder());

    std::optional<QImage> LoadEmbedded(const QString& id) const override;
    std::optional<QImage> LoadFile(const QString& path) const override;

    static QString DefaultPackagedFolder() { return QStringLiteral(":/Assets/products/"); }

private:
    QString m_packagedFolder;
};

} // namespace Quenmark
