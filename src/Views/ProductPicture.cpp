/*
 * Paints an image into a rounded rectangle, over an optional backdrop colour, either fitted or
 * cropped around the centre, and tells a holder object when it starts and stops showing that
 * holder's picture. Each setter ignores an unchanged value, and otherwise repaints and notifies.
 * HoldPicture and ReleasePicture are called only when the holder's class declares them. The old
 * holder is released before the new one is held, and the holder is released once more when the
 * item is destroyed.
 */
#include "Views/ProductPicture.h"

#include <QPainter>
#include <QPainterPath>

namespace Quenmark {

ProductPicture::ProductPicture(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

namespace {

// Rows have these; stand-ins in tests may not.
void Tell(QObject* holder, const char* signature, const char* name)
{
    if (holder && holder->metaObject()->indexOfMethod(signature) >= 0)
        QMetaObject::invokeMethod(holder, name);
}

} // namespace

ProductPicture::~ProductPicture()
{
    // The QPointer is null if the holder is already gone, and Tell then does nothing.
    Tell(m_holder, "ReleasePicture()", "ReleasePicture");
}

void ProductPicture::setHolder(QObject* holder)
{
    if (holder == m_holder)
        return;
    Tell(m_holder, "ReleasePicture()", "ReleasePicture");
    m_holder = holder;
    Tell(m_holder, "HoldPicture()", "HoldPicture");
    emit holderChanged();
}

void ProductPicture::setImage(const QImage& image)
{
    // Images are compared by cache key, so setting a copy of the shown image, which shares its
    // key, causes no repaint.
    if (image.cacheKey() == m_image.cacheKey())
        return;
    m_image = image;
    update();
    emit imageChanged();
}

void ProductPicture::setCrop(bool crop)
{
    if (crop == m_crop)
        return;
    m_crop = crop;
    update();
    emit cropChanged();
}

void ProductPicture::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    update();
    emit radiusChanged();
}

void ProductPicture::setBackdrop(const QColor& color)
{
    if (color == m_backdrop)
        return;
    m_backdrop = color;
    update();
    emit backdropChanged();
}

void ProductPicture::paint(QPainter* painter)
{
    const QRectF bounds(0, 0, width(), height());
    if (bounds.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(bounds, m_radius, m_radius);
    painter->setClipPath(shape);
    if (m_backdrop.alpha() > 0)
        painter->fillRect(bounds, m_backdrop);
    if (m_image.isNull())
        return;
    // Uniform scale: the smaller factor fits the whole picture, the larger fills and crops.
    const QSizeF size = m_image.size();
    const qreal sx = bounds.width() / size.width();
    const qreal sy = bounds.height() / size.height();
    // A 200 x 100 picture in a 100 x 100 item gives sx 0.5 and sy 1. Fitting takes 0.5, so the
    // picture is drawn at 100 x 50, centred at y 25. Cropping takes 1, so it is drawn at 200 x
    // 100, placed at x -50, and its sides are clipped.
    const qreal scale = m_crop ? std::max(sx, sy) : std::min(sx, sy);
    const QSizeF drawn = size * scale;
    const QRectF target((bounds.width() - drawn.width()) / 2, (bounds.height() - drawn.height()) / 2, drawn.width(),
                        drawn.height());
    if (!m_crop) {
        // The rounded corners belong to the picture itself when it is fitted, as the clipping
        // border around it is sized to the picture's own bounds.
        QPainterPath fitted;
        fitted.addRoundedRect(target, m_radius, m_radius);
        painter->setClipPath(fitted);
    }
    painter->drawImage(target, m_image);
}

} // namespace Quenmark
