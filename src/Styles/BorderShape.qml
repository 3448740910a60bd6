import QtQuick
import Quenmark.Styles

// Draws a border the way the sheet describes one: a background, an edge of its own width on each
// side (left, top, right, bottom) and a radius per corner (top-left, top-right, bottom-right,
// bottom-left). The rectangle itself draws the common uniform case. Mixed edges or corners (the
// table header's rounded top, a table row's open top) are drawn per quarter, built only when
// needed: each quarter clips an edge-coloured rounded rectangle with that quarter's corner and lays
// the inset background over it. That needs an opaque background, which every such rule of the
// sheet has.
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
            quarters = quartersComponent.createObject(shape)
        } else if (uniform && quarters) {
            quarters.destroy()
            quarters = null
        }
    }
    onUniformChanged: updateQuarters()
    Component.onCompleted: updateQuarters()

    Component {
        id: quartersComponent
        Item {
            anchors.fill: parent
            Repeater {
                // quarters: top-left, top-right, bottom-left, bottom-right
                model: 4
                Item {
                    id: quarter
                    required property int index
                    readonly property bool atRight: index % 2 === 1
                    readonly property bool atBottom: index >= 2
                    readonly property real corner: [shape.look.radiusTopLeft, shape.look.radiusTopRight,
                                                     shape.look.radiusBottomLeft, shape.look.radiusBottomRight][index]
                    readonly property real halfWidth: Math.floor(shape.width / 2)
                    readonly property real halfHeight: Math.floor(shape.height / 2)
                    x: atRight ? halfWidth : 0
                    y: atBottom ? halfHeight : 0
                    width: atRight ? shape.width - halfWidth : halfWidth
                    height: atBottom ? shape.height - halfHeight : halfHeight
                    clip: true

                    Rectangle {
                        x: -quarter.x
                        y: -quarter.y
                        width: shape.width
                        height: shape.height
                        radius: quarter.corner
                        color: shape.look.borderColor
                    }
                    Rectangle {
                        x: shape.look.borderLeft - quarter.x
                        y: shape.look.borderTop - quarter.y
                        width: Math.max(0, shape.width - shape.look.borderLeft - shape.look.borderRight)
                        height: Math.max(0, shape.height - shape.look.borderTop - shape.look.borderBottom)
                        radius: Math.max(0, quarter.corner
                                            - Math.max(quarter.atRight ? shape.look.borderRight : shape.look.borderLeft,
                                                       quarter.atBottom ? shape.look.borderBottom : shape.look.borderTop))
                        color: shape.look.background
                    }
                }
            }
        }
    }
}
