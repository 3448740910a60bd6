/*
 * Fills the item with a repeating image tile, clipped to a shape whose two top corners are rounded
 * by topRadius while the bottom corners stay square; changing the radius repaints.
 */
#include "Views/HatchBackdrop.h"

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace Quenmark {

namespace {

const QImage& Tile()
{
    static const QImage tile(QStringLiteral(":/Assets/hatch.png"));
    return tile;
}

} // namespace

HatchBackdrop::HatchBackdrop(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void HatchBackdrop::setTopRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_topRadius))
        return;
    m_topRadius = radius;
    update();
    emit topRadiusChanged();
}

void HatchBackdrop::paint(QPainter* painter)
{
    const qreal w = width();
    const qreal h = height();
    // The radius is capped so that the two arcs never overlap or run past the height: a 40 x 10
    // item with topRadius 12 draws arcs of radius 10.
    const qreal r = std::min({m_topRadius, w / 2, h});
    QPainterPath shape;
    shape.moveTo(0, h);
    shape.lineTo(0, r);
    shape.arcTo(0, 0, 2 * r, 2 * r, 180, -90);
    shape.lineTo(w - r, 0);
    shape.arcTo(w - 2 * r, 0, 2 * r, 2 * r, 90, -90);
    shape.lineTo(w, h);
    shape.closeSubpath();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(shape, QBrush(Tile()));
}

} // namespace Quenmark
