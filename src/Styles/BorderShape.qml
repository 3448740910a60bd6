import QtQuick
import Quenmark.Styles

// Draws a border the way the sheet describes one: a background, an edge of its own width on each
// side (left, top, right, bottom) and a radius per corner (top-left, top-right, bottom-right,
// bottom-left). The rectangle itself draws the common uniform case. Mixed edges or corners (the
// table header's rounded top, a table row's open top) are drawn by BorderQuarters, built only when
// needed.
Rectangle {
    id: shape

    // background, borderColor, border… edges and radius… corners come from here
    required property StyleLook look

    readonly property bool uniform: look.borderLeft === look.borderTop && look.borderTop === look.borderRight
                                    && look.borderRight === look.borderBottom
                                    && look.radiusTopLeft === look.radiusTopRight
                                    && look.radiusTopRight === look.radiusBottomRight
                                    && look.radiusBottomRight === look.radiusBottomLeft
    property Item quarters: null

    color: uniform ? look.background : "transparent"
    border.color: look.borderColor
    border.width: uniform ? look.borderLeft : 0
    radius: uniform ? look.radiusTopLeft : 0

    function updateQuarters() {
        if (!uniform && !quarters) {
            quarters = quartersComponent.createObject(shape, { look: shape.look })
        } else if (uniform && quarters) {
            quarters.destroy()
            quarters = null
        }
    }
    onUniformChanged: updateQuarters()
    onLookChanged: if (quarters) quarters.look = look
    Component.onCompleted: updateQuarters()

    Component {
        id: quartersComponent
        BorderQuarters {}
    }
}
