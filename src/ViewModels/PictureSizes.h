#pragma once

#include <QObject>
#include <QSize>
#include <QtQml/qqmlregistration.h>

namespace Quenmark {

// The boxes, in device-independent pixels, that the window draws a product picture in: the card's
// picture area (a picture is fitted into it, whole) and the table's square thumbnail (filled, the
// picture cropped). The window lays them out from here, and ImagePictureLoader keeps every picture
// just large enough for both; so the two never disagree.
class PictureSizes : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int CardPictureWidth READ CardPictureWidth CONSTANT)
    Q_PROPERTY(int CardPictureHeight READ CardPictureHeight CONSTANT)
    Q_PROPERTY(int ThumbnailSide READ ThumbnailSide CONSTANT)

public:
    static constexpr QSize CardPicture{262, 143};
    static constexpr int Thumbnail = 44;

    using QObject::QObject;

    int CardPictureWidth() const { return CardPicture.width(); }
    int CardPictureHeight() const { return CardPicture.height(); }
    int ThumbnailSide() const { return Thumbnail; }
};

} // namespace Quenmark
