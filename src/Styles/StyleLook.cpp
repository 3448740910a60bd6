/*
 * Copies one map in the shape StyleSheet::Resolve returns into the typed fields that StyleLook
 * exposes as constant properties. Each field is read by its own key. A key the map lacks converts
 * from an invalid QVariant and becomes an invalid colour, 0, false or an empty string, not the
 * sheet's default. Resolve starts from a map holding every key, so its results fill every field.
 */
#include "Styles/StyleLook.h"

namespace Quenmark {

using namespace Qt::Literals::StringLiterals;

StyleLook::StyleLook(const QVariantMap& look, QObject* parent) : QObject(parent)
{
    // The sheet stores colours as QColor variants, so value<QColor>() reads them back without
    // parsing any text.
    m_background = look.value(u"background"_s).value<QColor>();
    m_borderColor = look.value(u"borderColor"_s).value<QColor>();
    m_borderLeft = look.value(u"borderLeft"_s).toReal();
    m_borderTop = look.value(u"borderTop"_s).toReal();
    m_borderRight = look.value(u"borderRight"_s).toReal();
    m_borderBottom = look.value(u"borderBottom"_s).toReal();
    m_radiusTopLeft = look.value(u"radiusTopLeft"_s).toReal();
    m_radiusTopRight = look.value(u"radiusTopRight"_s).toReal();
    m_radiusBottomRight = look.value(u"radiusBottomRight"_s).toReal();
    m_radiusBottomLeft = look.value(u"radiusBottomLeft"_s).toReal();
    m_paddingLeft = look.value(u"paddingLeft"_s).toReal();
    m_paddingTop = look.value(u"paddingTop"_s).toReal();
    m_paddingRight = look.value(u"paddingRight"_s).toReal();
    m_paddingBottom = look.value(u"paddingBottom"_s).toReal();
    m_fontSize = look.value(u"fontSize"_s).toReal();
    // The sheet writes weights as whole numbers such as 400, 600 and 700, hence toInt.
    m_fontWeight = look.value(u"fontWeight"_s).toInt();
    m_fontFamily = look.value(u"fontFamily"_s).toString();
    m_foreground = look.value(u"foreground"_s).value<QColor>();
    m_opacity = look.value(u"opacity"_s).toReal();
    m_underline = look.value(u"underline"_s).toBool();
    m_handCursor = look.value(u"handCursor"_s).toBool();
    // Width, height and minimum width are -1 in the sheet's defaults, so a look no rule sizes
    // carries -1 here.
    m_width = look.value(u"width"_s).toReal();
    m_height = look.value(u"height"_s).toReal();
    m_minimumWidth = look.value(u"minimumWidth"_s).toReal();
    m_clip = look.value(u"clip"_s).toBool();
    m_contentCentered = look.value(u"contentCentered"_s).toBool();
    m_verticalCenter = look.value(u"verticalCenter"_s).toBool();
    m_alignLeft = look.value(u"alignLeft"_s).toBool();
    m_pointerSensitive = look.value(u"pointerSensitive"_s).toBool();
    m_textForeground = look.value(u"textForeground"_s).value<QColor>();
    m_textFontSize = look.value(u"textFontSize"_s).toReal();
    m_textFontWeight = look.value(u"textFontWeight"_s).toInt();
}

} // namespace Quenmark
