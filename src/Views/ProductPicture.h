#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace Quenmark {

// A product picture (a row's Screenshot, a QImage) drawn into a rounded rectangle: scaled uniformly
// to fit and centred (the card), or to fill and cropped (the table's thumbnail). Qt Quick 6.4 has no
// rounded clipping for an Image, and a QImage is no image source, so the picture is painted here.
// `holder` is the row whose picture this shows: it is told while the item exists (HoldPicture,
// ReleasePicture, when it has them), so that a row lets go of a picture no card shows.
class ProductPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(bool crop READ crop WRITE setCrop NOTIFY cropChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(QColor backdrop READ backdrop WRITE setBackdrop NOTIFY backdropChanged)
    Q_PROPERTY(QObject* holder READ holder WRITE setHolder NOTIFY holderChanged)

public:
    explicit ProductPicture(QQuickItem* parent = nullptr);
    ~ProductPicture() override;

    const QImage& image() const { return m_image; }
    void setImage(const QImage& image);
    bool crop() const { return m_crop; }
    void setCrop(bool crop);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    const QColor& backdrop() const { return m_backdrop; }
    void setBackdrop(const QColor& color);
    QObject* holder() const { return m_holder; }
    void setHolder(QObject* holder);

    void paint(QPainter* painter) override;

signals:
    void imageChanged();
    void cropChanged();
    void radiusChanged();
    void backdropChanged();
    void holderChanged();

private:
    QImage m_image;
    bool m_crop = false;
    qreal m_radius = 0;
    QColor m_backdrop = Qt::transparent;
    QPointer<QObject> m_holder;
};

} // namespace Quenmark
