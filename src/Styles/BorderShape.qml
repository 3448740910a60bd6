import QtQuick

// Draws a border the way the sheet describes one: a background, an edge of its own width on each
// side (left, top, right, bottom) and a radius per corner (top-left, top-right, bottom-right,
// bottom-left). One Rectangle draws the common uniform case. Mixed edges or corners (the table
// header's rounded top, a table row's open top) are drawn per quarter: each quarter clips an
// edge-coloured rounded rectangle with that quarter's corner and lays the inset background over it.
// That needs an opaque background there, which every such rule of the sheet has.
Item {
    id: shape

    property color fill: "transparent"
    property color stroke: "transparent"
    property real edgeLeft: 0
    property real edgeTop: 0
    property real edgeRight: 0
    property real edgeBottom: 0
    property real radiusTopLeft: 0
    property real radiusTopRight: 0
    property real radiusBottomRight: 0
    property real radiusBottomLeft: 0

    readonly property bool uniform: edgeLeft === edgeTop && edgeTop === edgeRight && edgeRight === edgeBottom
                                    && radiusTopLeft === radiusTopRight && radiusTopRight === radiusBottomRight
                                    && radiusBottomRight === radiusBottomLeft

    Rectangle {
        anchors.fill: parent
        visible: shape.uniform
        color: shape.fill
        border.color: shape.stroke
        border.width: shape.edgeLeft
        radius: shape.radiusTopLeft
    }

    Loader {
        anchors.fill: parent
        active: !shape.uniform
        sourceComponent: Item {
            Repeater {
                // quarters: top-left, top-right, bottom-left, bottom-right
                model: 4
                Item {
                    id: quarter
                    required property int index
                    readonly property bool atRight: index % 2 === 1
                    readonly property bool atBottom: index >= 2
                    readonly property real corner: [shape.radiusTopLeft, shape.radiusTopRight,
                                                     shape.radiusBottomLeft, shape.radiusBottomRight][index]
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
                        color: shape.stroke
                    }
                    Rectangle {
                        x: shape.edgeLeft - quarter.x
                        y: shape.edgeTop - quarter.y
                        width: Math.max(0, shape.width - shape.edgeLeft - shape.edgeRight)
                        height: Math.max(0, shape.height - shape.edgeTop - shape.edgeBottom)
                        radius: Math.max(0, quarter.corner - Math.max(quarter.atRight ? shape.edgeRight : shape.edgeLeft,
                                                                      quarter.atBottom ? shape.edgeBottom : shape.edgeTop))
                        color: shape.fill
                    }
                }
            }
        }
    }
}
