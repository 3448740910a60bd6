#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace Quenmark {

// The tiled hatch behind a card's picture: the packaged 16 x 16 tile repeated from the top left,
// unscaled, inside a rectangle whose top corners are rounded to follow the card's own corners
// (Qt Quick 6.4 cannot clip a child to a rounded parent).
class HatchBackdrop : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal topRadius READ topRadius WRITE setTopRadius NOTIFY topRadiusChanged)

public:
    explicit HatchBackdrop(QQuickItem* parent = nullptr);

    qreal topRadius() const { return m_topRadius; }
    void setTopRadius(qreal radius);

    void paint(QPainter* painter) override;

signals:
    void topRadiusChanged();

private:
    qreal m_topRadius = 0;
};

} // namespace Quenmark
