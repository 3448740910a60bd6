/*
 * Declares the immutable look object that the QML controls bind to. Every property is CONSTANT and
 * reads straight from a member that the constructor fills once, so no change signals exist or are
 * needed. Two extra read-only properties turn the pixel font sizes into point sizes through
 * PointSize, the same conversion QuenmarkTheme.pt uses.
 */
#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace Quenmark {

// One resolved look (what StyleSheet::Resolve yields), as a typed object the themed controls bind
// to. Looks never change: the theme makes one per combination of element, classes and states and
// shares it, and a control whose state changes simply switches to another look.
class StyleLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Looks come from QuenmarkTheme.look()")

    Q_PROPERTY(QColor background MEMBER m_background CONSTANT)
    Q_PROPERTY(QColor borderColor MEMBER m_borderColor CONSTANT)
    Q_PROPERTY(qreal borderLeft MEMBER m_borderLeft CONSTANT)
    Q_PROPERTY(qreal borderTop MEMBER m_borderTop CONSTANT)
    Q_PROPERTY(qreal borderRight MEMBER m_borderRight CONSTANT)
    Q_PROPERTY(qreal borderBottom MEMBER m_borderBottom CONSTANT)
    Q_PROPERTY(qreal radiusTopLeft MEMBER m_radiusTopLeft CONSTANT)
    Q_PROPERTY(qreal radiusTopRight MEMBER m_radiusTopRight CONSTANT)
    Q_PROPERTY(qreal radiusBottomRight MEMBER m_radiusBottomRight CONSTANT)
    Q_PROPERTY(qreal radiusBottomLeft MEMBER m_radiusBottomLeft CONSTANT)
    Q_PROPERTY(qreal paddingLeft MEMBER m_paddingLeft CONSTANT)
    Q_PROPERTY(qreal paddingTop MEMBER m_paddingTop CONSTANT)
    Q_PROPERTY(qreal paddingRight MEMBER m_paddingRight CONSTANT)
    Q_PROPERTY(qreal paddingBottom MEMBER m_paddingBottom CONSTANT)
    Q_PROPERTY(qreal fontSize MEMBER m_fontSize CONSTANT)
    Q_PROPERTY(int fontWeight MEMBER m_fontWeight CONSTANT)
    Q_PROPERTY(QString fontFamily MEMBER m_fontFamily CONSTANT)
    Q_PROPERTY(QColor foreground MEMBER m_foreground CONSTANT)
    Q_PROPERTY(qreal opacity MEMBER m_opacity CONSTANT)
    Q_PROPERTY(bool underline MEMBER m_underline CONSTANT)
    Q_PROPERTY(bool handCursor MEMBER m_handCursor CONSTANT)
    Q_PROPERTY(qreal width MEMBER m_width CONSTANT)
    Q_PROPERTY(qreal height MEMBER m_height CONSTANT)
    Q_PROPERTY(qreal minimumWidth MEMBER m_minimumWidth CONSTANT)
    Q_PROPERTY(bool clip MEMBER m_clip CONSTANT)
    Q_PROPERTY(bool contentCentered MEMBER m_contentCentered CONSTANT)
    Q_PROPERTY(bool verticalCenter MEMBER m_verticalCenter CONSTANT)
    Q_PROPERTY(bool alignLeft MEMBER m_alignLeft CONSTANT)
    Q_PROPERTY(bool pointerSensitive MEMBER m_pointerSensitive CONSTANT)
    Q_PROPERTY(QColor textForeground MEMBER m_textForeground CONSTANT)
    Q_PROPERTY(qreal textFontSize MEMBER m_textFontSize CONSTANT)
    Q_PROPERTY(int textFontWeight MEMBER m_textFontWeight CONSTANT)
    // fontSize and textFontSize as point sizes, for `font.pointSize`.
    Q_PROPERTY(qreal fontPointSize READ fontPointSize CONSTANT)
    Q_PROPERTY(qreal textFontPointSize READ textFontPointSize CONSTANT)

public:
    // The theme passes itself as parent, so every look it makes is deleted along with the theme.
    StyleLook(const QVariantMap& look, QObject* parent);

    // The sheet's sizes are device-independent pixels; Qt's point sizes are at 96 pixels per inch.
    static qreal PointSize(qreal pixels) { return pixels * 0.75; }
    // For example a fontSize of 13.5 pixels gives 10.125 points, since 0.75 is 72/96.
    qreal fontPointSize() const { return PointSize(m_fontSize); }
    qreal textFontPointSize() const { return PointSize(m_textFontSize); }

private:
    // These initial values hold only until the constructor runs. Controls see the values from the
    // sheet's defaults, merged with the rules that match.
    QColor m_background{};
    QColor m_borderColor{};
    // Border widths per side; 0 draws no edge there. A table row has BorderWidths(1, 0, 1, 1),
    // which leaves its top edge to the row or head above.
    qreal m_borderLeft{};
    qreal m_borderTop{};
    qreal m_borderRight{};
    qreal m_borderBottom{};
    // Corner radii clockwise from top left, in the same order the sheet's Radius helper takes
    // them.
    qreal m_radiusTopLeft{};
    qreal m_radiusTopRight{};
    qreal m_radiusBottomRight{};
    qreal m_radiusBottomLeft{};
    qreal m_paddingLeft{};
    qreal m_paddingTop{};
    qreal m_paddingRight{};
    qreal m_paddingBottom{};
    qreal m_fontSize{};
    int m_fontWeight{};
    QString m_fontFamily{};
    QColor m_foreground{};
    // Opacity is 1 by default and 0.4 for a disabled button, except a disabled get-it button,
    // whose later rule sets it back to 1.
    qreal m_opacity{};
    bool m_underline{};
    bool m_handCursor{};
    // -1 means no rule set a size. The info dot sets 20 by 20 and a minimumWidth of 0.
    qreal m_width{};
    qreal m_height{};
    qreal m_minimumWidth{};
    bool m_clip{};
    bool m_contentCentered{};
    bool m_verticalCenter{};
    bool m_alignLeft{};
    // True when a pointer-over rule would match this element and classes if the pointer were over
    // it. It is set even on a look requested without pointerOver.
    bool m_pointerSensitive{};
    // These three fields style a text inside a border. They start from the plain text rule's
    // values, renamed with a "text" prefix, and chip rules then override them.
    QColor m_textForeground{};
    qreal m_textFontSize{};
    int m_textFontWeight{};
};

} // namespace Quenmark
